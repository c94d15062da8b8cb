// Tests of the workspace bindings: the application's workspace with a laid-out main window, and the workspace, tab
// panel and tool bar modules required as "W", "TP" and "TB".
#pragma once

#include "qellua/tests/BindingsFixture.h"
#include "qellua/workspace/ScriptWorkspace.h"

#include "toolkit/kirn/workspace/Workspace.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelworkspace/workspace/WorkspaceUtils.h"

#include <QCoreApplication>
#include <QEvent>

#include <string>

namespace qellua_tests {

class WorkspaceTest : public BindingsTest {
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        app_->InitWorkspace();
        Space()->GetMainTopLevelWindow()->SetClientSize(800, 600);
        Run("require 'vellam.PointF32' require 'vellam.RectF32' require 'vellam.ColorRGBA'");
        Run("W = require 'qellua.qelWorkspace' TP = require 'qellua.qelTabPanel' TB = require 'qellua.qelToolBar'");
    }
    void TearDown() override
    {
        // Panels let go meanwhile end while their script can still hear it; then the workspace goes unheard.
        ReleaseDiscarded();
        qelui::ui::UI_NodeManager* manager = qelui::ui::UI_NodeManager::Get();
        manager->SetCallbacksEnabled(false);
        if (app_)
            app_->TerminateWorkspace();
        ReleaseDiscarded();
        app_.reset();
        manager->SetCallbacksEnabled(true);
        qellua::workspace::TerminateWorkspace();
        BindingsTest::TearDown();
    }

    static void ReleaseDiscarded()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    qelworkspace::workspace::Workspace* Space() { return app_->GetWorkspace(); }
    qelworkspace::workspace::TabPanel* FirstOfType(const std::string& type)
    {
        return qelworkspace::workspace::WorkspaceUtils::FindFirstTabOfType(Space(), type);
    }
};

}
