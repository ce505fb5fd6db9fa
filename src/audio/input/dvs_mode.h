#pragma once
// How a deck follows its timecode: INT plays on its own, REL follows the record's speed, ABS its
// speed and position, THR passes the input through.
namespace sorvane {

enum class DVSMode { internalMode = 0, relative = 1, absolute = 2, through = 3 };

}  // namespace sorvane
