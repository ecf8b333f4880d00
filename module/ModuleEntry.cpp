#include "ModuleEntry.h"
#include "SoapContracts.h"

#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"

#include "core/Error.h"
#include "core/Format.h"
#include "forms/U_Erro.h"
#include "forms/U_PesquisaGlobal.h"
#include "forms/U_PesquisaGlobal2.h"
#include "forms/U_PesquisaGlobal5.h"
#include "forms/U_PesquisaGlobal5Report.h"
#include "i18n/Translation.h"
#include "integrations/UDeDadosParaJSON.h"
#include "loads/JanelasRomaneio.h"
#include "orders/AberturaRomaneio.h"
#include "sales_summary/U_ResumoVendasLinhaProduto.h"
#include "ui/Clock.h"
#include "ui/Dialogs.h"
#include "ui/Handlers.h"

#include <QApplication>

#include <libpq-fe.h>

#include <memory>

namespace {

bool carregado = false;
/// The SOAP contracts are registered once per library load and finalized when the library
/// unloads, not by LibExit: the host may load the module's windows again without reloading it.
bool contratosRegistrados = false;
/// The module's own application object, when the host had none.
std::unique_ptr<QApplication> aplicacaoPropria;
QList<QPointer<TF_ResumoVendasLinhaProduto>> naoModais;

/// The module's application object: the host's when there is one, else one of the module's own.
QApplication *aplicacao()
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return app;
    if (QCoreApplication::instance())
        throw erp::Error(QStringLiteral("O programa hospedeiro não tem interface gráfica."));
    static int argc = 1;
    static char nome[] = "M51940_QT63051";
    static char *argv[] = {nome, nullptr};
    aplicacaoPropria = std::make_unique<QApplication>(argc, argv);
    return aplicacaoPropria.get();
}

template<typename T>
void libera(T *&global)
{
    T *objeto = global;
    global = nullptr;
    delete objeto;
}

/// Clock difference the summary tolerates in modal use: 0.125 day.
constexpr qint64 ToleranciaRelogioMs = 3 * 60 * 60 * 1000;

/// Wall-clock readings compared as such: the server's local time against this machine's.
QDateTime horaDeParede(const QDateTime &t)
{
    return QDateTime(t.date(), t.time(), Qt::UTC);
}

} // namespace

namespace erp::module {

void load()
{
    if (carregado)
        return;
    // The SOAP contracts come first, before the application object.
    const bool registraAgora = !contratosRegistrados;
    if (registraAgora) {
        registerSoapContracts();
        contratosRegistrados = true;
    }
    QApplication *app = nullptr;
    try {
        app = aplicacao();
    } catch (...) {
        if (registraAgora)
            libraryUnload();
        throw;
    }
    app->setQuitOnLastWindowClosed(false);
    try {
        // Plain creation, owned by the application object: none becomes a main window.
        F_PesquisaGlobal = erp::ui::create<TF_PesquisaGlobal>(app);
        F_PesquisaGlobal2 = erp::ui::create<TF_PesquisaGlobal2>(app);
        F_PesquisaGlobal5 = erp::ui::create<TF_PesquisaGlobal5>(app);
        F_PesquisaGlobal5Report = erp::ui::create<TF_PesquisaGlobal5Report>(app);
        F_Erro = erp::ui::create<TF_Erro>(app);
        DataModule_Library = new TDataModule_Library(app);
        CriaListaCampos();
        RegistraJanelasRomaneio();
    } catch (...) {
        carregado = true;
        unload();
        throw;
    }
    erp::formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
    carregado = true;
}

bool isLoaded()
{
    return carregado;
}

void dbSync(PGconn *handle)
{
    load();
    // Everything that escapes a handler of a module window goes to the error window from now on;
    // once the window is gone (after unload) the platform's default message shows instead.
    erp::ui::setExceptionHandler([](std::exception_ptr erro) {
        if (F_Erro)
            F_Erro->Translate(nullptr, erro);
        else
            erp::ui::showDefaultError(erro);
    });

    // The module works on the host's open session only; without one, its queries would log in by
    // themselves. A refused call leaves the module as it was.
    if (!handle || PQstatus(handle) != CONNECTION_OK)
        throw erp::Error(QStringLiteral(
            "DBSync: a conexão do programa hospedeiro com o banco de dados não está aberta."));

    erp::db::Database &db = *DataModule_Library->Database1;
    db.closeDataSets();
    db.close();
    db.adoptHandle(handle);
    const QString parametros = ParametrosSessaoBDE();
    db.releaseHandle();
    db.setParams(parametros.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    db.adoptHandle(handle);

    bool ok = false;
    const int idioma = db.param(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    DataModule_Library->siLangDispatcher_Main->setLanguage(ok ? idioma : erp::i18n::Portuguese);
}

void abreResumoVendasLinhaProduto(bool modal)
{
    load();
    F_ResumoVendasLinhaProduto = nullptr;
    F_ResumoVendasLinhaProduto = erp::ui::create<TF_ResumoVendasLinhaProduto>(
        QCoreApplication::instance());
    ExibeResumoVendasLinhaProduto(F_ResumoVendasLinhaProduto, modal);
}

void unload()
{
    if (!carregado)
        return;
    for (const QPointer<TF_ResumoVendasLinhaProduto> &janela : std::as_const(naoModais)) {
        if (janela) {
            janela->hide();
            delete janela.data();
        }
    }
    naoModais.clear();
    F_ResumoVendasLinhaProduto = nullptr;
    RegistraAberturaRomaneio({});
    // Any other window of the module still alive would outlive the data module it reads and,
    // once the host unloads the library, the code it runs.
    const QList<QObject *> globais{F_PesquisaGlobal,
                                   F_PesquisaGlobal2,
                                   F_PesquisaGlobal5,
                                   F_PesquisaGlobal5Report,
                                   F_Erro};
    QList<QPointer<erp::ui::Form>> restantes;
    for (QWidget *janela : QApplication::topLevelWidgets()) {
        auto *form = qobject_cast<erp::ui::Form *>(janela);
        if (form && !globais.contains(form))
            restantes << form;
    }
    for (const QPointer<erp::ui::Form> &janela : std::as_const(restantes))
        delete janela.data();

    libera(F_PesquisaGlobal);
    libera(F_PesquisaGlobal2);
    libera(F_PesquisaGlobal5);
    libera(F_PesquisaGlobal5Report);
    libera(F_Erro);
    libera(DataModule_Library);
    LiberaListaCampos();
    carregado = false;
    aplicacaoPropria.reset();
}

void libraryUnload()
{
    if (!contratosRegistrados)
        return;
    finalizeSoapContracts();
    contratosRegistrados = false;
}

QList<QPointer<TF_ResumoVendasLinhaProduto>> resumosNaoModais()
{
    QList<QPointer<TF_ResumoVendasLinhaProduto>> vivos;
    for (const QPointer<TF_ResumoVendasLinhaProduto> &janela : std::as_const(naoModais)) {
        if (janela)
            vivos << janela;
    }
    return vivos;
}

} // namespace erp::module

void ExibeResumoVendasLinhaProduto(TF_ResumoVendasLinhaProduto *Form, bool Modal)
{
    if (!Modal) {
        naoModais << QPointer<TF_ResumoVendasLinhaProduto>(Form);
        Form->showForm();
        return;
    }
    struct Libera
    {
        TF_ResumoVendasLinhaProduto *janela;
        ~Libera()
        {
            if (F_ResumoVendasLinhaProduto == janela)
                F_ResumoVendasLinhaProduto = nullptr;
            delete janela;
        }
    } libera{Form};

    const QDateTime servidor = horaDeParede(DataServidor());
    const QDateTime local = horaDeParede(erp::ui::localNow());
    if (servidor.addMSecs(-ToleranciaRelogioMs) > local
        || servidor.addMSecs(ToleranciaRelogioMs) < local) {
        erp::ui::messageDlg(QStringLiteral(
                                "Data/hora do servidor é muito diferente do computador local."),
                            erp::ui::Icon::Warning,
                            {erp::ui::Result::Ok});
        return;
    }
    Form->showModal();
}
