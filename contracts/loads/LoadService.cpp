/*
 * Registers the load service's contract when the unit's counter reports a first entry.
 */
#include "LoadService.h"

#include "ICargas.h"

#include "soap/UnitCounter.h"

namespace erp::contracts::loads {

namespace {

erp::soap::UnitCounter counter;

} // namespace

void initialization()
{
    if (counter.enter())
        RegisterICargas();
}

void finalization()
{
    counter.leave();
}

} // namespace erp::contracts::loads
