/*
 * Swaps a beat handler into the SQL engine for this object's lifetime and puts back the handler it
 * replaced when destroyed.
 */
#include "dataaccess/WorkBeat.h"

#include "sqlengine/Engine.h"

namespace dataaccess {

WorkBeat::WorkBeat(std::function<void()> beat)
    : previous_(sqlengine::setBeatHandler(std::move(beat)))
{
}

WorkBeat::~WorkBeat()
{
    sqlengine::setBeatHandler(std::move(previous_));
}

}  // namespace dataaccess
