#pragma once

namespace bramble {

// What the plot load needs of the tutorial, which lives in a folder above this one: a first start
// without a save file begins it, and the events stay off while it runs. The tutorial publishes
// itself as the device's instance of this.
class NewPlotTutorial {
public:
    virtual ~NewPlotTutorial() = default;
    virtual void StartTutorial() = 0;
    virtual bool Running() const = 0;
};

} // namespace bramble
