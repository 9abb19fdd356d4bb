#pragma once
#include "engine/core/Device.h"

namespace bramble {

// The tutorial's steps, advanced where the action happens: the hand, the plot's edge and the
// money here, the store and build mode above. The tutorial (a folder above) publishes itself as
// the device's instance of this.
class TutorialSteps {
public:
    virtual ~TutorialSteps() = default;
    virtual bool Running() const = 0;
    virtual int Step() const = 0;
    virtual void BringBoxToPlot() = 0;
    virtual void PlaceCar() = 0;
    virtual void FindFruit() = 0;
    virtual void SellFruit() = 0;
    virtual void FinishTutorial() = 0;

    // The device's tutorial while it runs at this step; none otherwise.
    static TutorialSteps* AtStep(const Device& device, int step) {
        TutorialSteps* t = device.GetInstance<TutorialSteps>();
        return t && t->Running() && t->Step() == step ? t : nullptr;
    }
};

} // namespace bramble
