// JSON through Qt's reader and writer; a float is written as the double of the same value, which reads back exactly.
// The writer writes only what the reader takes: compact, within the reader's size and depth, finite numbers.
#include "toolkit/qelcore/proplist/PropListFile.h"

#include "toolkit/qelcore/filesupport/File.h"
#include "toolkit/qelcore/utility/QtText.h"

#include "platform/fileops/StagedReplacement.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace qelcore::proplist::utils {

using qelcore::utility::FromQString;
using qelcore::utility::ToQString;

namespace {

// Converts a PropList to a JSON object and back, one member per key. Reading parses the bytes,
// fills a list of its own and assigns it to the caller's at the end; failures come back as false
// with a reason. Writing builds the whole text in memory, checks depth and size, and then has the
// platform replace the file; failures are thrown. The limit of 64 << 20 bytes, 64 MiB, holds for
// both directions.
constexpr qint64 kMaxFileBytes = 64 << 20;
// Qt's reader refuses objects nested deeper than 1024; the document's own object is one level.
constexpr int kDeepestSubList = 1023;

// Thrown by toJson at whatever level the limit is passed and caught in WritePropListFile, which
// knows the file's name for the message.
class TooDeep {};

QJsonObject toJson(const PropList& list, int depth)
{
    // The root comes in as depth 1 and each sub-list adds 1, so an object at depth 1023 is still
    // written and one at 1024 throws.
    if (depth > kDeepestSubList)
        throw TooDeep();
    QJsonObject object;
    for (const std::string& key : list.GetKeys()) {
        const QString name = QString::fromStdString(key);
        std::u16string text;
        float number = 0;
        bool flag = false;
        PropList::StringList strings;
        // A getter succeeds only for its own type, so one branch at most takes the key and the
        // order of the tests does not matter.
        if (list.GetStringValue(key, text)) {
            object.insert(name, ToQString(text));
        } else if (list.GetFloatValue(key, number)) {
            // JSON has no infinities and no NaN: an infinity is kept as the largest float, NaN left out.
            if (!std::isnan(number))
                object.insert(name, static_cast<double>(std::clamp(number, -FLT_MAX, FLT_MAX)));
        } else if (list.GetBooleanValue(key, flag)) {
            object.insert(name, flag);
        } else if (list.GetStringListValue(key, strings)) {
            QJsonArray array;
            for (const std::u16string& item : strings)
                array.append(ToQString(item));
            object.insert(name, array);
        } else if (const PropList* sub = list.GetSubList(key)) {
            object.insert(name, toJson(*sub, depth + 1));
        }
    }
    return object;
}

bool fromJson(const QJsonObject& object, PropList& list, std::string& reason)
{
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        const std::string key = entry.key().toStdString();
        const QJsonValue value = entry.value();
        if (value.isString()) {
            list.SetStringValue(key, FromQString(value.toString()));
        } else if (value.isDouble()) {
            // Numbers beyond a float's range are kept as the largest float, which is written back as it was read.
            list.SetFloatValue(key, static_cast<float>(std::clamp(value.toDouble(), -double{FLT_MAX}, double{FLT_MAX})));
        } else if (value.isBool()) {
            list.SetBooleanValue(key, value.toBool());
        } else if (value.isArray()) {
            PropList::StringList strings;
            for (const QJsonValue item : value.toArray()) {
                // Text is the one kind of item a list property can hold. An empty array passes and
                // becomes an empty list.
                if (!item.isString()) {
                    reason = "the list \"" + key + "\" holds something other than text";
                    return false;
                }
                strings.push_back(FromQString(item.toString()));
            }
            list.SetStringListValue(key, strings);
        } else if (value.isObject()) {
            // The sub-list is made in place and filled by the recursion, whose depth Qt's reader
            // has already limited. A failure leaves it half filled, which ReadPropList hides by
            // reading into a list of its own.
            if (!fromJson(value.toObject(), *list.NewSubList(key), reason))
                return false;
        } else {
            // Of the types in parsed JSON only null is left for this branch.
            reason = "the value \"" + key + "\" has no type a property can have";
            return false;
        }
    }
    return true;
}

}

bool ReadPropListFile(const std::filesystem::path& file, PropList& list, std::string& reason)
{
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly)) {
        reason = in.errorString().toStdString();
        return false;
    }
    // Checked before reading, so that an oversized file is not loaded. The cap on read below holds
    // even if the file grows in between.
    if (in.size() > kMaxFileBytes) {
        reason = "too large";
        return false;
    }
    const QByteArray bytes = in.read(kMaxFileBytes);
    return ReadPropList(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), list, reason);
}

bool ReadPropList(std::string_view bytes, PropList& list, std::string& reason)
{
    // Callers with bytes of their own come straight here, past the check on the file's size.
    if (bytes.size() > static_cast<size_t>(kMaxFileBytes)) {
        reason = "too large";
        return false;
    }
    QJsonParseError error{};
    // fromRawData wraps the bytes without copying them, so they must stay alive and unchanged
    // until the parse is done.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
    // Valid JSON may also have an array at the top, which has no keys to store values under.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        reason = error.error != QJsonParseError::NoError ? error.errorString().toStdString() : "not a JSON object";
        return false;
    }
    // Filled apart, so that a failure leaves the caller's list as it was. On success the caller's
    // old values are replaced, not merged.
    PropList read;
    if (!fromJson(document.object(), read, reason))
        return false;
    list = read;
    return true;
}

void WritePropListFile(const std::filesystem::path& file, const PropList& list)
{
    WritePropListFile(file, list, platform::systemFileOperations());
}

void WritePropListFile(const std::filesystem::path& file, const PropList& list, platform::FileOperations& operations)
{
    QByteArray bytes;
    try {
        // The whole text is made before the file is touched, so a list that is too deep or too
        // large leaves an existing file unchanged.
        bytes = QJsonDocument(toJson(list, 1)).toJson(QJsonDocument::Compact);
    } catch (const TooDeep&) {
        // The two limits throw the plain FileException; FileWriteException below is for failures
        // that the platform reports with an error code.
        throw filesupport::FileException("cannot write " + file.string() + ": lists nested too deeply");
    }
    // The same bound as in ReadPropList: a text of exactly the limit passes in both places.
    if (bytes.size() > kMaxFileBytes)
        throw filesupport::FileException("cannot write " + file.string() + ": too large");
    std::error_code error;
    const platform::ReplacedFile replaced = platform::replacedFileOf(file, error);
    // No step is given here, and the exception's message then leaves that part out.
    if (error)
        throw filesupport::FileWriteException(file, "", error.message());
    platform::NewContents contents;
    contents.length = static_cast<std::uint64_t>(bytes.size());
    // Holds bytes by reference, so contents must not be used after this function returns.
    contents.write = [&bytes](platform::OutputFile& out) {
        return out.write(bytes.constData(), static_cast<size_t>(bytes.size()));
    };
    const platform::Replacement replacement = platform::replaceWhole(operations, replaced, contents);
    if (replacement.error)
        throw filesupport::FileWriteException(file, replacement.step, replacement.error.message());
}

}
