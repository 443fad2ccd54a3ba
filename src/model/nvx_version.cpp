/*
 * Implements a four-part version number (major.minor.release.build) that parses from and prints to
 * dotted text and refuses negative parts with EModelError, plus a list of such versions.
 * TNvxVersionComparer orders versions part by part, major first, and the list uses it both to sort
 * and to find the greatest version not above a target. That lookup sorts the list in place before
 * scanning, so calling it reorders the items.
 */
#include "model/nvx_version.h"

#include "model/model_errors.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

namespace brevanti {

namespace {

constexpr const char* kInvalidText = "TNvxVersion.FromString:  Invalid string representation";

// The setter name goes into the message, e.g. "TNvxVersion.SetBuild:  Value must be greater than
// or equal to zero."
void CheckPart(int32_t value, const char* setter) {
    if (value < 0)
        throw EModelError(std::string("TNvxVersion.") + setter + ":  Value must be greater than or equal to zero.");
}

} // namespace

TNvxVersion::TNvxVersion(int32_t major, int32_t minor, int32_t release, int32_t build) {
    // All four parts are checked before any is stored, so a refused call leaves no part set.
    if (major < 0 || minor < 0 || release < 0 || build < 0)
        throw EModelError("TNvxVersion.Create:  Invalid parameters");
    fMajorVersion = major;
    fMinorVersion = minor;
    fRelease = release;
    fBuild = build;
}

TNvxVersion::TNvxVersion(std::string_view text) {
    FromString(text);
}

void TNvxVersion::Clear() {
    fMajorVersion = fMinorVersion = fRelease = fBuild = 0;
    fTagGUID = TGuid{};
}

// Copies the four numbers only; the target's fTagGUID keeps its own value, and so does the copy
// made by CreateCopy.
void TNvxVersion::Assign(const TNvxVersion& source) {
    fMajorVersion = source.fMajorVersion;
    fMinorVersion = source.fMinorVersion;
    fRelease = source.fRelease;
    fBuild = source.fBuild;
}

std::unique_ptr<TNvxVersion> TNvxVersion::CreateCopy() const {
    auto copy = std::make_unique<TNvxVersion>();
    copy->Assign(*this);
    return copy;
}

void TNvxVersion::FromString(std::string_view text) {
    // Zeroing first makes missing pieces read as zero: "3.1" gives 3.1.0.0. A bad piece raises
    // after the earlier pieces are stored, so "2.x" leaves 2.0.0.0. fTagGUID is never touched.
    fMajorVersion = fMinorVersion = fRelease = fBuild = 0;
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        // Empty text still yields one empty piece, which the digit check below refuses.
        pieces.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    if (pieces.size() > 4)
        throw EModelError(kInvalidText);
    int32_t* parts[] = {&fMajorVersion, &fMinorVersion, &fRelease, &fBuild};
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string_view piece = pieces[i];
        int32_t value = 0;
        // Digits only: no sign, no blanks, no empty piece.
        const bool digits =
            !piece.empty() && std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
        // Digits alone can still overflow int32_t; from_chars then reports result_out_of_range, so
        // "99999999999" raises.
        const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (!digits || ec != std::errc() || end != piece.data() + piece.size())
            throw EModelError(kInvalidText);
        *parts[i] = value;
    }
}

std::string TNvxVersion::ToString() const {
    return std::to_string(fMajorVersion) + "." + std::to_string(fMinorVersion) + "." + std::to_string(fRelease) + "." +
           std::to_string(fBuild);
}

void TNvxVersion::SetMajorVersion(int32_t value) {
    CheckPart(value, "SetMajorVersion");
    fMajorVersion = value;
}

void TNvxVersion::SetMinorVersion(int32_t value) {
    CheckPart(value, "SetMinorVersion");
    fMinorVersion = value;
}

void TNvxVersion::SetRelease(int32_t value) {
    CheckPart(value, "SetRelease");
    fRelease = value;
}

void TNvxVersion::SetBuild(int32_t value) {
    CheckPart(value, "SetBuild");
    fBuild = value;
}

int TNvxVersionComparer::Compare(const TNvxVersion& left, const TNvxVersion& right) {
    const int32_t l[] = {left.GetMajorVersion(), left.GetMinorVersion(), left.GetRelease(), left.GetBuild()};
    const int32_t r[] = {right.GetMajorVersion(), right.GetMinorVersion(), right.GetRelease(), right.GetBuild()};
    for (int i = 0; i < 4; ++i)
        if (l[i] != r[i])
            return l[i] < r[i] ? -1 : 1;
    return 0;
}

int TNvxVersionList::AddItem(std::unique_ptr<TNvxVersion> version) {
    Add(std::move(version));
    // Returns Count() - 1, the last index after the add.
    return Count() - 1;
}

void TNvxVersionList::Sort() {
    // The sort is stable, so equal versions keep their relative order.
    std::stable_sort(fItems.begin(), fItems.end(),
                     [](const auto& a, const auto& b) { return TNvxVersionComparer::Compare(*a, *b) < 0; });
}

void TNvxVersionList::Reverse() {
    std::reverse(fItems.begin(), fItems.end());
}

int TNvxVersionList::IndexOfItem(int32_t major, int32_t minor, int32_t release, int32_t build) const {
    for (int i = 0; i < Count(); ++i) {
        const TNvxVersion& v = Items(i);
        if (v.GetMajorVersion() == major && v.GetMinorVersion() == minor && v.GetRelease() == release &&
            v.GetBuild() == build)
            return i;
    }
    return -1;
}

TNvxVersion* TNvxVersionList::GreatestNotAbove(const TNvxVersion& target) {
    Sort();
    TNvxVersion* found = nullptr;
    // Items are ascending, so the scan stops at the first item above the target. With 1.0, 1.5 and
    // 2.0 and a target of 1.7 it returns 1.5. The result is null when the list is empty or every
    // item is above the target.
    for (const auto& item : fItems) {
        if (TNvxVersionComparer::Compare(*item, target) > 0)
            break;
        found = item.get();
    }
    return found;
}

TNvxVersion* TNvxVersionList::GreatestVersionLessThanOrEqualTo(std::string_view text) {
    TNvxVersion target;
    try {
        target.FromString(text);
    } catch (const EModelError&) {
        // Unparsable text gives null rather than raising.
        return nullptr;
    }
    return GreatestNotAbove(target);
}

TNvxVersion* TNvxVersionList::GreatestVersionLessThanOrEqualTo(int32_t major, int32_t minor, int32_t release,
                                                               int32_t build) {
    // Unlike the text overload, a negative part raises EModelError from the constructor.
    return GreatestNotAbove(TNvxVersion(major, minor, release, build));
}

} // namespace brevanti
