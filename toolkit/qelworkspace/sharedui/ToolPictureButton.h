// A tool of a tools tab and its button: a picture button that stays on while its tool is the active one.
#pragma once

#include "toolkit/qelcore/utility/RefCountedObject.h"
#include "toolkit/qelui/controls/UI_PictureButton.h"

#include <functional>
#include <string>

namespace qelui::utility {
class ResourceManager;
class VellamImageResourceCache;
}

namespace qelworkspace::sharedui {

class Tool : public qelcore::utility::RefCountedObject {
public:
    Tool(int32_t id, const std::u16string& name, const std::string& imageBaseName)
        : id_(id), name_(name), imageBaseName_(imageBaseName)
    {
    }
    ~Tool() override;

    int32_t GetID() const { return id_; }
    const std::u16string& GetName() const { return name_; }
    const std::string& GetImageBaseName() const { return imageBaseName_; }

private:
    int32_t id_;
    std::u16string name_;
    std::string imageBaseName_;
};

using ToolP = boost::intrusive_ptr<Tool>;

// Its pictures are the resources named after the tool's image: the base name, with "_on" while on and
// "_disabled" while disabled when there are such.
class ToolPictureButton : public qelui::controls::UI_PictureButton {
public:
    ToolPictureButton(int32_t toolId, const ToolP& tool, const qelui::utility::ResourceManager* resources,
                      qelui::utility::VellamImageResourceCache* images, bool showsName);
    ~ToolPictureButton() override;

    int32_t GetToolID() const { return toolId_; }
    const Tool& GetTool() const { return *tool_; }
    // Makes the tool the active one of its tab.
    void ActivateButton();
    // Who hears that the button wants to be the active one: its tools tab.
    void SetActivation(std::function<void(ToolPictureButton*)> activation) { activation_ = std::move(activation); }

protected:
    // A click makes the tool active; a click on the active tool keeps it so.
    void Clicked() override;

private:
    int32_t toolId_;
    ToolP tool_;
    std::function<void(ToolPictureButton*)> activation_;
};

using ToolPictureButtonP = boost::intrusive_ptr<ToolPictureButton>;

}
