// JSON through Qt's reader and writer; a float is written as the double of the same value, which reads back exactly.
#include "toolkit/qelcore/proplist/PropListFile.h"

#include "toolkit/qelcore/filesupport/File.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qelcore::proplist::utils {

namespace {

constexpr qint64 kMaxFileBytes = 64 << 20;

QString toQ(const std::u16string& text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

std::u16string fromQ(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

QJsonObject toJson(const PropList& list)
{
    QJsonObject object;
    for (const std::string& key : list.GetKeys()) {
        const QString name = QString::fromStdString(key);
        std::u16string text;
        float number = 0;
        bool flag = false;
        PropList::StringList strings;
        if (list.GetStringValue(key, text)) {
            object.insert(name, toQ(text));
        } else if (list.GetFloatValue(key, number)) {
            object.insert(name, static_cast<double>(number));
        } else if (list.GetBooleanValue(key, flag)) {
            object.insert(name, flag);
        } else if (list.GetStringListValue(key, strings)) {
            QJsonArray array;
            for (const std::u16string& item : strings)
                array.append(toQ(item));
            object.insert(name, array);
        } else if (const PropList* sub = list.GetSubList(key)) {
            object.insert(name, toJson(*sub));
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
            list.SetStringValue(key, fromQ(value.toString()));
        } else if (value.isDouble()) {
            list.SetFloatValue(key, static_cast<float>(value.toDouble()));
        } else if (value.isBool()) {
            list.SetBooleanValue(key, value.toBool());
        } else if (value.isArray()) {
            PropList::StringList strings;
            for (const QJsonValue item : value.toArray()) {
                if (!item.isString()) {
                    reason = "the list \"" + key + "\" holds something other than text";
                    return false;
                }
                strings.push_back(fromQ(item.toString()));
            }
            list.SetStringListValue(key, strings);
        } else if (value.isObject()) {
            if (!fromJson(value.toObject(), *list.NewSubList(key), reason))
                return false;
        } else {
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
    if (in.size() > kMaxFileBytes) {
        reason = "too large";
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(in.read(kMaxFileBytes), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        reason = error.error != QJsonParseError::NoError ? error.errorString().toStdString() : "not a JSON object";
        return false;
    }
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
    const QByteArray bytes = QJsonDocument(toJson(list)).toJson(QJsonDocument::Indented);
    const std::filesystem::path temporary = file.string() + ".saving";
    std::error_code error;
    operations.remove(temporary, error);
    std::unique_ptr<platform::OutputFile> out = error ? nullptr : operations.createExclusive(temporary, error);
    if (out) {
        error = out->write(bytes.constData(), static_cast<size_t>(bytes.size()));
        const std::error_code closed = out->close();
        if (!error)
            error = closed;
        out.reset();
    }
    if (!error)
        operations.rename(temporary, file, error);
    if (error) {
        std::error_code ignored;
        operations.remove(temporary, ignored);
        throw filesupport::FileException("cannot write " + file.string() + ": " + error.message());
    }
}

}
