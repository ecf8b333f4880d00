#pragma once

#include <QString>

#include <cstdint>

namespace erp::host {

/// The report module loaded with dlopen, and its three entry points.
class ModuleLibrary
{
public:
    /// Loads the library and resolves the entry points; throws erp::Error naming what failed.
    explicit ModuleLibrary(const QString &path);
    /// Unloads the library.
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary &) = delete;
    ModuleLibrary &operator=(const ModuleLibrary &) = delete;

    using DBSyncFn = void (*)(int32_t, void *, int32_t);
    using ExResumoFn = void (*)(int32_t, bool);
    using LibExitFn = void (*)();

    DBSyncFn DBSync = nullptr;
    ExResumoFn Ex_F_ResumoVendasLinhaProduto = nullptr;
    LibExitFn LibExit = nullptr;

private:
    void *m_handle = nullptr;
};

} // namespace erp::host
