// The program's localizer: texts from the Lexivor dictionary of the application's language, default texts of the
// keys otherwise.
#pragma once

#include "app/lexivor/LexivorDictionary.h"

#include "toolkit/qelcore/config/Localizer.h"
#include "toolkit/qelcore/filesupport/Dir.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace pelisca {

class Localizer : public qelcore::config::Localizer {
public:
    // Loads <application folder>/Resources/<language>/lexivor/tavrel_dictionary.dat when it exists.
    Localizer();
    // The same from another folder; an empty path loads nothing.
    explicit Localizer(const std::filesystem::path& appFolder);
    ~Localizer() override;
    Localizer(const Localizer&) = delete;
    Localizer& operator=(const Localizer&) = delete;

    // "($$$/path=default)" loses its parentheses; a text with "=" is a key: the dictionary's value when the
    // dictionary is valid and holds the key, else the default text after "=" unescaped. Others come back as they
    // are.
    std::u16string GetLocalizedString(std::string_view text) const override;
    // Adds the file's texts to the dictionary (made on the first load); false only when the file cannot be opened.
    // Content that cannot be read, or a file over 64 MiB, marks the dictionary invalid.
    bool LoadDictionary(const std::u16string& path) override;

    // The dictionary file of the application's language in the folder; false (path untouched) when it is missing.
    static bool FindDictionaryFile(const qelcore::filesupport::Dir& folder, std::u16string& path);

    // Null until a dictionary file has been opened.
    const LexivorDictionary* Dictionary() const { return dictionary_.get(); }

private:
    void LoadDictionaryFromAppFolder(const qelcore::filesupport::Dir& folder);
    bool LoadDictionaryFile(const std::u16string& path);

    std::unique_ptr<LexivorDictionary> dictionary_;
};

}
