// The program's localizer over a Lexivor dictionary.
#include "app/lexivor/Localizer.h"

#include "app/lexivor/DictionaryKey.h"
#include "app/lexivor/LexivorDictionaryRegistry.h"
#include "app/lexivor/LexivorError.h"

#include "toolkit/qelcore/config/Locale.h"
#include "toolkit/qelcore/filesupport/File.h"
#include "toolkit/qelcore/utility/Strings.h"

#include <fstream>
#include <system_error>

namespace pelisca {

// Looks texts up in a dictionary of the application's language and falls back on the default text
// that the key carries. Construction searches a folder for the dictionary file and loads it if
// found; later loads go into the same dictionary object. A load that fails after the file was
// opened marks that object invalid, and lookups then pass it by.
Localizer::Localizer() { LoadDictionaryFromAppFolder(qelcore::filesupport::Dir::AppDir()); }

Localizer::Localizer(const std::filesystem::path& appFolder)
{
    if (!appFolder.empty())
        LoadDictionaryFromAppFolder(qelcore::filesupport::Dir(appFolder));
}

Localizer::~Localizer() = default;

void Localizer::LoadDictionaryFromAppFolder(const qelcore::filesupport::Dir& folder)
{
    std::u16string path;
    // A missing file is no error here: lookups then use the default texts.
    if (FindDictionaryFile(folder, path))
        LoadDictionaryFile(path);
}

bool Localizer::FindDictionaryFile(const qelcore::filesupport::Dir& folder, std::u16string& path)
{
    using qelcore::utility::AsciiToUTF16;
    const qelcore::filesupport::File file = folder.GetSubdir(AsciiToUTF16("Resources"))
                                                .GetSubdir(qelcore::Locale::ApplicationLangauge())
                                                .GetSubdir(AsciiToUTF16("lexivor"))
                                                .GetFile(AsciiToUTF16("tavrel_dictionary.dat"));
    if (!file.Exists())
        return false;
    path = file.FullPath();
    return true;
}

bool Localizer::LoadDictionary(const std::u16string& path) { return LoadDictionaryFile(path); }

bool Localizer::LoadDictionaryFile(const std::u16string& path)
{
    const std::filesystem::path file(qelcore::utility::UTF16to8(path));
    std::error_code error;
    // On POSIX systems a directory can open as a stream without failing, so the stream test below
    // would not catch it.
    if (std::filesystem::is_directory(file, error))
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    if (!dictionary_)
        dictionary_ = std::make_unique<LexivorDictionary>();
    // The stream's own limit would hold too, after reading that much.
    if (std::filesystem::file_size(file, error) > LexivorDictionary::kMaxInputBytes && !error) {
        // The file did open, so the result is true although its content is refused. When the size
        // cannot be read, file_size gives its largest value and sets `error`; the test on `error`
        // lets the load go on in that case.
        dictionary_->Invalidate();
        return true;
    }
    try {
        dictionary_->LoadFromStream(in);
    } catch (const LexivorError&) {
        // Only LexivorError is turned into an invalid dictionary; other exceptions reach the
        // caller.
        dictionary_->Invalidate();
    }
    return true;
}

std::u16string Localizer::GetLocalizedString(std::string_view text) const
{
    std::string_view keyText = text;
    if (keyText.substr(0, 4) == "($$$") {
        keyText.remove_prefix(1);
        // At least "$$$" is left here, so back() has a character to read.
        if (keyText.back() == ')')
            keyText.remove_suffix(1);
    }
    // The original text is returned, not keyText: "($$$/a)" has no "=" and keeps its parentheses.
    if (keyText.find('=') == std::string_view::npos)
        return qelcore::utility::UTF8to16(text);
    if (dictionary_ && dictionary_->IsValid()) {
        const std::optional<std::string_view> key = rostek_private::KeyOfText(keyText);
        std::u16string value;
        if (key && dictionary_->FindValue(*key, value))
            return value;
    }
    return std::u16string(LexivorDictionaryRegistry::StringFromKey(keyText).View());
}

}
