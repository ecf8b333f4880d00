// The three entry points the ERP's host calls, with C linkage.

#include "ModuleEntry.h"

#include "m51940_qt63051_export.h"

#include <cstdint>

namespace {

/// Destroyed when the library is unloaded (dlclose, or the process's end).
struct DescargaDaBiblioteca
{
    ~DescargaDaBiblioteca() { erp::module::libraryUnload(); }
} descargaDaBiblioteca;

} // namespace

extern "C" {

/// Hands the host's open connection over; only the handle is read.
M51940_QT63051_EXPORT void DBSync(int32_t, void *handle, int32_t)
{
    erp::module::dbSync(static_cast<PGconn *>(handle));
}

/// Opens the sales summary by product line; the second parameter asks for a modal window.
M51940_QT63051_EXPORT void Ex_F_ResumoVendasLinhaProduto(int32_t, bool modal)
{
    erp::module::abreResumoVendasLinhaProduto(modal);
}

/// Frees the module before the host unloads it.
M51940_QT63051_EXPORT void LibExit()
{
    erp::module::unload();
}

} // extern "C"
