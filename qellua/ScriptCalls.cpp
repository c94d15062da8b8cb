// The gate of native objects' script calls: the node manager's callback switch.
#include "qellua/ScriptCalls.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"

namespace qellua {

bool ScriptCallsAllowed()
{
    const qelui::ui::UI_NodeManager* manager = qelui::ui::UI_NodeManager::Get(true);
    return !manager || manager->AreCallbacksEnabled();
}

}
