/*
 * Loads a shared library and turns three of its symbols into typed function pointers, all of them
 * or none, since the constructor throws on the first one missing. The pointers are valid only
 * while this object lives.
 */
#include "ModuleLibrary.h"

#include "core/Error.h"

#include <dlfcn.h>

namespace erp::host {

namespace {

QString dlMessage()
{
    const char *text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace

ModuleLibrary::ModuleLibrary(const QString &path)
{
    m_handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        throw erp::Error(QStringLiteral("Não foi possível carregar o módulo: %1").arg(dlMessage()));

    auto resolve = [this](const char *name) {
        void *symbol = dlsym(m_handle, name);
        if (!symbol) {
            // Read before dlclose, which can replace the pending dlerror text. The handle is
            // closed here because the destructor does not run after a throwing constructor.
            const QString message = dlMessage();
            dlclose(m_handle);
            m_handle = nullptr;
            throw erp::Error(
                QStringLiteral("O módulo não exporta %1: %2").arg(QLatin1String(name), message));
        }
        return symbol;
    };
    DBSync = reinterpret_cast<DBSyncFn>(resolve("DBSync"));
    Ex_F_ResumoVendasLinhaProduto = reinterpret_cast<ExResumoFn>(
        resolve("Ex_F_ResumoVendasLinhaProduto"));
    LibExit = reinterpret_cast<LibExitFn>(resolve("LibExit"));
}

ModuleLibrary::~ModuleLibrary()
{
    if (m_handle)
        dlclose(m_handle);
}

} // namespace erp::host
