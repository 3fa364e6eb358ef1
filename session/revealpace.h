#pragma once

// The pace at which a finished stage table is revealed: running or paused,
// and how many cycle columns a second. A run is computed whole before its
// first column shows, so stepping back is exact: it hides the last column.
//
// The reveal itself (which column is the last shown, how many there are)
// belongs to the table; each operation here says what the table is to do
// next, given where its reveal stands.
class RevealPace
{
public:
    // Cycles per second; 5 is one column every 200 ms.
    static constexpr double MinSpeed = 0.5;
    static constexpr double MaxSpeed = 20.0;
    static constexpr double DefaultSpeed = 5.0;

    enum class Action {
        Nothing,  // leave the table as it is
        ShowNext, // reveal the column after the last one shown
        HideLast, // hide the last column shown
        Finish,   // the end of the reveal: every column is shown
    };

    bool paused() const { return isPaused; }
    void setPaused(bool p) { isPaused = p; }

    double speed() const { return cyclesPerSecond; }
    // Kept within MinSpeed and MaxSpeed; a value that is not a number is ignored.
    void setSpeed(double cyclesPerSecond);
    // The clock's interval for the speed, in whole milliseconds.
    int intervalMs() const;

    // `last` is the index of the last column shown (-1 for none), `columns`
    // the number the run has.
    // A tick of the clock: nothing while paused.
    Action tick(int last, int columns) const;
    // One column on; stepping pauses the reveal.
    Action step(int last, int columns);
    // One column back; stepping pauses the reveal.
    Action stepBack(int last);
    // How many columns are left to show at once.
    static int remaining(int last, int columns);
    // A new run shows its first column at once when paused: the reveal is
    // held at column 1 rather than at nothing.
    bool showFirstAtStart() const { return isPaused; }

private:
    static bool hasNext(int last, int columns) { return last + 1 < columns; }

    bool isPaused = false;
    double cyclesPerSecond = DefaultSpeed;
};
