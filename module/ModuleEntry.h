#pragma once

#include <QList>
#include <QPointer>

typedef struct pg_conn PGconn;

class TF_ResumoVendasLinhaProduto;

// The module's life as the host drives it through the three exports. The exports themselves are
// thin C wrappers around these (M51940_QT63051.cpp); tests call these directly.
namespace erp::module {

/// The load sequence: the module's application object (the host's when there is one), the
/// lookup dialogs, the error window and the data module, in that order, and the short date
/// format. Runs once; a later call does nothing until unload() ran.
void load();
/// True between load() and unload().
bool isLoaded();

/// The hand-over of the host's open connection (DBSync).
void dbSync(PGconn *handle);

/// Opens the sales summary (Ex_F_ResumoVendasLinhaProduto).
void abreResumoVendasLinhaProduto(bool modal);

/// Frees the module's windows and data module (LibExit). A modeless summary window still open is
/// closed and freed first, since it relies on everything freed after it.
void unload();

/// The library's own unload (not LibExit): the SOAP contract units' finalizations, which move
/// their counters and unregister nothing. Does nothing when load() never registered them.
void libraryUnload();

/// The modeless summary windows still alive, oldest first.
QList<QPointer<TF_ResumoVendasLinhaProduto>> resumosNaoModais();

} // namespace erp::module

/// The show step of the open export: in modal use, refuses the window when the server's and the
/// local clock differ by more than 0.125 day; frees the window afterwards.
void ExibeResumoVendasLinhaProduto(TF_ResumoVendasLinhaProduto *Form, bool Modal);
