#include "model/name_compare.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

namespace brevanti {

namespace {

// Collators are not meant to be shared between threads; each thread gets its own for the user's default locale.
icu::Collator* NameCollator() {
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The POSIX locale ("C", what ICU reports without LANG) collates in code-point order, where case is a
        // primary difference; the root collation is the neutral locale-aware order instead.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getBaseName()).starts_with("en_US_POSIX"))
            locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> created(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !created)
            return std::unique_ptr<icu::Collator>();
        // Secondary strength: letters and accents count, letter case does not.
        created->setStrength(icu::Collator::SECONDARY);
        return created;
    }();
    return collator.get();
}

int CompareAsciiIgnoringCase(std::string_view left, std::string_view right) {
    const size_t n = std::min(left.size(), right.size());
    for (size_t i = 0; i < n; ++i) {
        const int l = std::toupper(static_cast<unsigned char>(left[i]));
        const int r = std::toupper(static_cast<unsigned char>(right[i]));
        if (l != r)
            return l < r ? -1 : 1;
    }
    return left.size() == right.size() ? 0 : (left.size() < right.size() ? -1 : 1);
}

} // namespace

int CompareNames(std::string_view left, std::string_view right) {
    icu::Collator* collator = NameCollator();
    if (collator == nullptr)
        return CompareAsciiIgnoringCase(left, right);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        collator->compareUTF8(icu::StringPiece(left.data(), static_cast<int32_t>(left.size())),
                              icu::StringPiece(right.data(), static_cast<int32_t>(right.size())), status);
    if (U_FAILURE(status))
        return CompareAsciiIgnoringCase(left, right);
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

std::string NameSortKey(std::string_view name) {
    icu::Collator* collator = NameCollator();
    if (collator == nullptr) {
        std::string key(name);
        for (char& c : key)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return key;
    }
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    std::string key(64, '\0');
    int32_t size = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (size > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<size_t>(size));
        size = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), size);
    }
    // The key ends with a zero byte that takes no part in the order.
    key.resize(size > 0 ? static_cast<size_t>(size - 1) : 0);
    return key;
}

} // namespace brevanti
