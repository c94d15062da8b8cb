// The search box: a text field with a clear button, a placeholder and a history of entered searches.
#include "toolkit/qelui/controls/UI_TextEdit.h"

#include <algorithm>

namespace qelui::controls {

UI_SearchBox::UI_SearchBox(bool incremental, bool second) : incremental_(incremental) {}

UI_SearchBox::~UI_SearchBox() = default;

void UI_SearchBox::SetSearchHistoryMaxSize(int32_t size)
{
    historyMax_ = size;
    TrimHistory();
}

void UI_SearchBox::CommitEdit()
{
    const std::u16string text = GetValue();
    if (!history_ || text.empty())
        return;
    history_->remove(text);
    history_->push_front(text);
    TrimHistory();
}

void UI_SearchBox::TrimHistory()
{
    if (history_)
        history_->resize(std::min(history_->size(), static_cast<size_t>(std::max(historyMax_, 0))));
}

}
