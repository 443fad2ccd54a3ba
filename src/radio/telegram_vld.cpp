#include "radio/telegram_vld.h"

namespace brevanti {

namespace {
constexpr const char* kIndexError = "VLD data index out of bounds";
}

TTelegramVLD::TTelegramVLD() {
    TTelegramVLD::Clear();
}

bool TTelegramVLD::GetValid() const {
    return GetRORG() == TEnOceanRORG::roVLD && VariableDataCount() >= 1;
}

void TTelegramVLD::Clear() {
    // The cleared form carries no RORG yet; the sender sets it with the data.
    ResetTo(7, 0);
}

std::unique_ptr<TTelegram> TTelegramVLD::CreateCopy() const {
    auto copy = std::make_unique<TTelegramVLD>();
    copy->Assign(*this);
    return copy;
}

uint8_t TTelegramVLD::GetMessageData(int index) const {
    return GetVariableData(index, kIndexError);
}

void TTelegramVLD::SetMessageData(int index, uint8_t value) {
    SetVariableData(index, value, kIndexError);
}

} // namespace brevanti
