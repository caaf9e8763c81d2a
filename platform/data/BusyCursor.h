// The hourglass while a data component waits for its server on the GUI thread, as the
// components' busy-cursor setting asks: a long statement then looks busy, not hung.
#pragma once

#include <atomic>

class TBusyCursor {
public:
    // Shows the wait cursor for the life of the object when show is set and this is the GUI
    // thread of a GUI application; otherwise does nothing.
    explicit TBusyCursor(bool show);
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

    // How many are showing the cursor now, and how many have shown it so far.
    static int Showing() { return FShowing.load(); }
    static long TimesShown() { return FTimesShown.load(); }

private:
    bool FShown = false;
    static std::atomic<int> FShowing;
    static std::atomic<long> FTimesShown;
};
