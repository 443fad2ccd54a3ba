#pragma once

#include "model/model_errors.h"

#include <memory>
#include <string>
#include <vector>

namespace brevanti {

// An ordered list that owns its items: deleting an item or clearing the list destroys the items.
template <typename T> class TOwningList {
public:
    TOwningList() = default;
    TOwningList(const TOwningList&) = delete;
    TOwningList& operator=(const TOwningList&) = delete;
    TOwningList(TOwningList&&) noexcept = default;
    TOwningList& operator=(TOwningList&&) noexcept = default;
    virtual ~TOwningList() = default;

    int Count() const { return static_cast<int>(fItems.size()); }
    bool Empty() const { return fItems.empty(); }
    T& Items(int index) const {
        CheckIndex(index);
        return *fItems[static_cast<size_t>(index)];
    }
    T& operator[](int index) const { return Items(index); }

    // Takes ownership; returns the item.
    T* Add(std::unique_ptr<T> item) {
        fItems.push_back(std::move(item));
        DoItemAdded(*fItems.back());
        return fItems.back().get();
    }
    void Delete(int index) { Extract(index); }
    std::unique_ptr<T> Extract(int index) {
        CheckIndex(index);
        DoItemRemoving(*fItems[static_cast<size_t>(index)]);
        auto item = std::move(fItems[static_cast<size_t>(index)]);
        fItems.erase(fItems.begin() + index);
        return item;
    }
    void Clear() {
        DoClearing();
        fItems.clear();
    }

    auto begin() const { return fItems.begin(); }
    auto end() const { return fItems.end(); }

protected:
    // Lists that keep look-up indexes or back references beside their items override these.
    virtual void DoItemAdded(T&) {}
    virtual void DoItemRemoving(T&) {}
    virtual void DoClearing() {
        for (const auto& item : fItems)
            DoItemRemoving(*item);
    }

    void CheckIndex(int index) const {
        if (index < 0 || index >= Count())
            throw EModelError("List index out of bounds (" + std::to_string(index) + ")");
    }

    std::vector<std::unique_ptr<T>> fItems;
};

} // namespace brevanti
