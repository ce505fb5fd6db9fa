#include "model/app/display_choices.h"

#include "platform/defaults.h"

namespace sorvane {

namespace {
constexpr const char* kKey = "displayChoices11b";

bool flag(const DefaultsDictionary& d, const char* key) {
    const bool* b = dictionaryEntry<bool>(d, key);
    return b && *b;
}
}  // namespace

DisplayChoices::DisplayChoices(Defaults& defaults) : defaults_(defaults) {
    // Entry by entry: a damaged entry costs only itself.
    const DefaultsDictionary d = defaults_.dictionaryValue(kKey).value_or(DefaultsDictionary{});
    if (const std::string* f = dictionaryEntry<std::string>(d, "keyFormat"); f && *f == "alphanumeric")
        keyFormat_ = KeyDisplay::Format::alphanumeric;
    keyFromDatabase_ = flag(d, "keyFromDatabase");
    analyseVocal_ = flag(d, "analyseVocal");
    showVocalEnlarged_ = flag(d, "showVocalEnlarged");
    if (const int64_t* raw = dictionaryEntry<int64_t>(d, "hotCueColor"))
        if (*raw >= 1 && *raw <= 4) hotCueColor_ = hotCueColorScheme(int(*raw)).value_or(hotCueColorSchemeDefault);
}

void DisplayChoices::save() {
    defaults_.set(kKey, DefaultsDictionary{
                            {"keyFormat", keyFormat_ == KeyDisplay::Format::alphanumeric ? "alphanumeric" : "classic"},
                            {"keyFromDatabase", keyFromDatabase_},
                            {"analyseVocal", analyseVocal_},
                            {"showVocalEnlarged", showVocalEnlarged_},
                            {"hotCueColor", int64_t(hotCueColor_)}});
    if (onChange) onChange();
}

void DisplayChoices::setKeyFormat(KeyDisplay::Format f) {
    keyFormat_ = f;
    save();
}
void DisplayChoices::setKeyFromDatabase(bool on) {
    keyFromDatabase_ = on;
    save();
}
void DisplayChoices::setAnalyseVocal(bool on) {
    analyseVocal_ = on;
    save();
}
void DisplayChoices::setShowVocalEnlarged(bool on) {
    showVocalEnlarged_ = on;
    save();
}
void DisplayChoices::setHotCueColor(HotCueColorScheme scheme) {
    hotCueColor_ = scheme;
    save();
}

}  // namespace sorvane
