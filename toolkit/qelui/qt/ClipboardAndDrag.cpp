// Data transfer on QMimeData: the clipboard, drags and the file lists of both.
#include "toolkit/qelui/datatransfer/DataTransfer.h"

#include "toolkit/qelcore/geom/Geometry.h"
#include "toolkit/qelui/dialogs/DialogResponder.h"
#include "toolkit/qelui/qt/MimeData.h"
#include "toolkit/qelui/qt/QtDrawing.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace qelui::datatransfer {

namespace {

// Carries data between DataMap and Qt's QMimeData in both directions. An outgoing package becomes
// a new QMimeData that the clipboard or the drag takes over; incoming data is copied out, so the
// result does not depend on its source afterwards. A drag asks the dialog responder first and
// starts a real QDrag only when none is set. Allowed effects become Qt actions on the way in, and
// the action Qt reports becomes one effect on the way out.
const std::string kTextMime = "text/plain;charset=utf-8";

// The result has no parent, so the caller must pass it to an owner; setMimeData of the clipboard
// and of QDrag both take it.
QMimeData* toMime(const DataMap& data)
{
    auto* mime = new QMimeData;
    for (const auto& [type, bytes] : data) {
        const QByteArray content(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        // Text goes in twice: as Qt's own text, which ordinary readers ask for, and by the setData
        // below as bytes under the full name with its charset.
        if (type == kTextMime)
            mime->setText(QString::fromUtf8(content));
        mime->setData(QString::fromStdString(type), content);
    }
    return mime;
}

// Bits without a Qt counterpart are dropped: 5 gives copy and move, while 2 gives no action, which
// DoDragAndDrop takes as nothing allowed.
Qt::DropActions toActions(int32_t effects)
{
    Qt::DropActions actions;
    if (effects & kDropEffect_Copy)
        actions |= Qt::CopyAction;
    if (effects & kDropEffect_Move)
        actions |= Qt::MoveAction;
    if (effects & kDropEffect_Link)
        actions |= Qt::LinkAction;
    return actions;
}

int32_t toEffect(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction: return kDropEffect_Copy;
    case Qt::MoveAction: return kDropEffect_Move;
    case Qt::LinkAction: return kDropEffect_Link;
    default: return kDropEffect_None;
    }
}

}

DataMap ReadMimeData(const QMimeData* mime)
{
    DataMap data;
    if (!mime)
        return data;
    for (const QString& format : mime->formats()) {
        const QByteArray bytes = mime->data(format);
        data[format.toStdString()] = std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    // Text offered only under another name, such as "text/plain", is found under kTextMime this
    // way. Coming after the loop, it replaces an entry already stored there.
    if (mime->hasText()) {
        const QByteArray text = mime->text().toUtf8();
        data[kTextMime] = std::vector<uint8_t>(text.begin(), text.end());
    }
    return data;
}

void OSSendData::PutOnClipboard() { QGuiApplication::clipboard()->setMimeData(toMime(data_)); }

namespace {

// The responder's answer, when one is set; its effect counts only when the drag allows it.
std::optional<int32_t> askResponder(int32_t allowedEffects)
{
    dialogs::DialogRequest request;
    request.kind = dialogs::DialogKind::Drag;
    request.effects = allowedEffects;
    dialogs::DialogAnswer answer;
    if (!dialogs::AskDialogResponder(request, answer))
        return std::nullopt;
    const int32_t effect = answer.response;
    const bool single = effect == kDropEffect_Copy || effect == kDropEffect_Move || effect == kDropEffect_Link;
    // The effect must be exactly one of the three: with 5 allowed (copy and move), an answer of 4
    // stands, while 8 is not allowed and 5 is not single, so both give none.
    return answer.accepted && single && (effect & allowedEffects) ? effect : kDropEffect_None;
}

}

int32_t OSSendData::DoDragAndDrop(int32_t allowedEffects)
{
    const Qt::DropActions actions = toActions(allowedEffects);
    if (!actions)
        return kDropEffect_None;
    // Asked before a source widget is looked for, so an automated run needs no focused or active
    // window.
    if (const std::optional<int32_t> answer = askResponder(allowedEffects))
        return *answer;
    auto* source = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    if (!source)
        return kDropEffect_None;
    // Qt deletes the drag object itself once the drag is over, so it is made with new and not
    // deleted here.
    QDrag* drag = new QDrag(source);
    drag->setMimeData(toMime(data_));
    if (const auto* image = dynamic_cast<const qt::QtImage*>(dragImage_.get())) {
        drag->setPixmap(QPixmap::fromImage(image->GetQImage()));
        // The signs are turned because Qt measures the hot spot from the image's corner to the
        // pointer, the offset the other way: the default of -12 becomes 12.
        drag->setHotSpot(QPoint(qelcore::geom::ClampToPixels(-dragOffset_.x), qelcore::geom::ClampToPixels(-dragOffset_.y)));
    }
    if (!GetDefaultCursorSupport()) {
        QPixmap blank(1, 1);
        blank.fill(Qt::transparent);
        // Ignore is included so that no cursor appears over places that refuse the drop either.
        for (Qt::DropAction action : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction, Qt::IgnoreAction})
            drag->setDragCursor(blank, action);
    }
    return toEffect(drag->exec(actions));
}

void OSReceiveData::GetAsFiles(std::vector<qelcore::filesupport::File>& files,
                               std::vector<qelcore::filesupport::Dir>& folders) const
{
    const std::vector<uint8_t> list = GetAsBytes(kFilesType);
    const QByteArray text(reinterpret_cast<const char*>(list.data()), static_cast<qsizetype>(list.size()));
    for (const QByteArray& line : text.split('\n')) {
        // Lines of a URI list end in CR LF; the split leaves the CR, which trimming removes. Lines
        // starting with '#' are comments in that format.
        const QByteArray entry = line.trimmed();
        if (entry.isEmpty() || entry.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(entry, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile())
            continue;
        const std::filesystem::path path = url.toLocalFile().toStdString();
        std::error_code error;
        // With the error code a failed check gives false and does not throw, so a path that does
        // not exist is listed among the files.
        if (std::filesystem::is_directory(path, error))
            folders.emplace_back(path);
        else
            files.emplace_back(path);
    }
}

OSSendData* NewClipboardSendData() { return new OSSendData; }

OSReceiveData* NewClipboardReceiveData() { return new OSReceiveData(ReadMimeData(QGuiApplication::clipboard()->mimeData())); }

}
