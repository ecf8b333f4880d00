#pragma once

// The load service's contract unit: `ICargas`, its operations and its types, registered once
// while the module loads.

namespace erp::contracts::loads {

/// The unit's initialization: on its first entry registers `ICargas` and its operations, then
/// every type of the load service; later entries do nothing.
void initialization();
/// The unit's finalization: moves the unit's counter back. Nothing is unregistered.
void finalization();

} // namespace erp::contracts::loads
