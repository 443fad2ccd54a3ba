#pragma once

#include "model/guid.h"
#include "model/owning_list.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace brevanti {

// A four-part version major.minor.release.build, used to match firmware to library types.
class TNvxVersion {
public:
    TNvxVersion() = default;
    // Raises EModelError "TNvxVersion.Create:  Invalid parameters" for a negative part.
    TNvxVersion(int32_t major, int32_t minor, int32_t release, int32_t build);
    // Raises EModelError "TNvxVersion.FromString:  Invalid string representation".
    explicit TNvxVersion(std::string_view text);

    void Clear();
    // Copies the four parts; the tag stays.
    void Assign(const TNvxVersion& source);
    std::unique_ptr<TNvxVersion> CreateCopy() const;
    // 1 to 4 non-negative decimal pieces joined by "."; missing trailing parts are 0. On failure the parts read so
    // far stay set and EModelError is raised.
    void FromString(std::string_view text);
    // Always four parts: 2.1.0.0.
    std::string ToString() const;

    int32_t GetMajorVersion() const { return fMajorVersion; }
    void SetMajorVersion(int32_t value);
    int32_t GetMinorVersion() const { return fMinorVersion; }
    void SetMinorVersion(int32_t value);
    int32_t GetRelease() const { return fRelease; }
    void SetRelease(int32_t value);
    int32_t GetBuild() const { return fBuild; }
    void SetBuild(int32_t value);
    const TGuid& GetTagGUID() const { return fTagGUID; }
    void SetTagGUID(const TGuid& value) { fTagGUID = value; }

private:
    int32_t fMajorVersion = 0;
    int32_t fMinorVersion = 0;
    int32_t fRelease = 0;
    int32_t fBuild = 0;
    TGuid fTagGUID;
};

struct TNvxVersionComparer {
    // -1, 0 or 1 at the first differing part; the tag never takes part.
    static int Compare(const TNvxVersion& left, const TNvxVersion& right);
};

class TNvxVersionList : public TOwningList<TNvxVersion> {
public:
    // Takes ownership; returns the index.
    int AddItem(std::unique_ptr<TNvxVersion> version);
    void DeleteItem(int index) { Delete(index); }
    // Ascending and stable: equal versions keep their relative order.
    void Sort();
    void Reverse();
    int IndexOfItem(int32_t major, int32_t minor, int32_t release, int32_t build) const;
    // Sorts the list, then returns its last item not above the target (still owned by the list), or none.
    // A target text that is not a version gives none.
    TNvxVersion* GreatestVersionLessThanOrEqualTo(std::string_view text);
    TNvxVersion* GreatestVersionLessThanOrEqualTo(int32_t major, int32_t minor, int32_t release, int32_t build);

private:
    TNvxVersion* GreatestNotAbove(const TNvxVersion& target);
};

} // namespace brevanti
