/*
 * Provides the common behaviour of print windows: guarded preview and print buttons, a printer
 * dialog, and helpers that preview or export a report or query. Derived constructors put their
 * handlers on the two buttons, and FormCreate then moves these into fields and installs guarded
 * ones. A click passes through the guard, which refuses to start a second print while one is
 * running, and then reaches the derived handler. The export helpers are independent of that guard
 * and report their outcome in message boxes.
 */
#include "forms/C_Print_Form5.h"

#include "core/Error.h"
#include "db/DatasetModel.h"
#include "db/Query.h"
#include "export/GridExport.h"
#include "forms/BaseForms.h"
#include "forms/U_Preview.h"
#include "forms/U_RelatorioExportar.h"
#include "i18n/Translation.h"
#include "report/Document.h"
#include "report/Report.h"
#include "ui/Dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPrintDialog>
#include <QUrl>

#include <memory>

using erp::forms::SpeedButton;
using erp::ui::Icon;
using erp::ui::Result;

TF_Print_Form5 *F_Print_Form5 = nullptr;

TF_Print_Form5::TF_Print_Form5(QObject *owner)
    : TF_Global_Form5(owner)
{
    setName(QStringLiteral("F_Print_Form5"));
    setCaption(QStringLiteral("Relatorio"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setKeyPreview(true);

    auto botao = [this](const char *name, const char *caption, const char *hint) {
        return new SpeedButton(ToolBar1,
                               QString::fromLatin1(name),
                               QString::fromUtf8(caption),
                               QString::fromUtf8(hint));
    };
    B_Visualiza = botao("B_Visualiza", "&Visualiza", "Exibir o relatório em vídeo");
    B_Imprime = botao("B_Imprime", "&Imprime", "Imprimir o relatório");
    B_Exportar = botao("B_Exportar", "E&xportar", "Exportar");
    B_Exportar->hide();
    B_Envia = botao("B_Envia", "&Envia", "Enviar E-mail");
    B_Envia->hide();
    B_Sair = botao("B_Sair", "&Sair", "Fechar a janela");
    ToolButton1 = erp::forms::CriaDivisor(ToolBar1, QStringLiteral("ToolButton1"));

    siLang_F_Print_Form5 = new erp::i18n::TranslationTable(this,
                                                           QStringLiteral("siLang_F_Print_Form5"));

    // The create hook runs after construction, when a derived constructor has already replaced the
    // button handlers, so FormCreate picks up the derived ones.
    onCreate = [this] { FormCreate(); };
    onShow = [this] { FormShow(); };
    onKeyPress = [this](QChar &key) { FormKeyPress(key); };
    B_Visualiza->OnClick = [this] { B_VisualizaClick(); };
    B_Imprime->OnClick = [this] { B_ImprimeClick(); };
    B_Sair->OnClick = [this] { B_SairClick(); };
}

TF_Print_Form5::~TF_Print_Form5() = default;

// The dialog is kept after the first call, so settings made in it are still there when it is next
// opened from this window.
QPrintDialog *TF_Print_Form5::PrintDialog1()
{
    if (!m_printDialog) {
        m_printDialog = new QPrintDialog(this);
        m_printDialog->setObjectName(QStringLiteral("PrintDialog1"));
        m_printDialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    }
    return m_printDialog;
}

void TF_Print_Form5::FormCreate()
{
    QCoreApplication::processEvents();
    // Save first, then replace. This must run only once per window: a second run would save the
    // guarded handlers as the derived ones, and a click would then enter the guard twice and abort
    // without printing.
    EventoVisualizaFilho = B_Visualiza->OnClick;
    EventoImprimeFilho = B_Imprime->OnClick;
    B_Visualiza->OnClick = [this] { VisualizaProtegido(); };
    B_Imprime->OnClick = [this] { ImprimeProtegido(); };
    BotaoClicado = false;
}

void TF_Print_Form5::FormShow() {}

void TF_Print_Form5::FormKeyPress(QChar &Key)
{
    erp::forms::TeclaEnter(*this, Key, erp::forms::EnterVariant::A);
}

void TF_Print_Form5::B_VisualizaClick() {}

void TF_Print_Form5::B_ImprimeClick() {}

void TF_Print_Form5::B_SairClick()
{
    close();
}

void TF_Print_Form5::B_ConfiguraClick()
{
    erp::ui::dialogs().runModal(PrintDialog1());
}

void TF_Print_Form5::ToolButton6Click()
{
    close();
}

void TF_Print_Form5::VisualizaProtegido()
{
    Protegido(EventoVisualizaFilho);
}

void TF_Print_Form5::ImprimeProtegido()
{
    Protegido(EventoImprimeFilho);
}

// Shared guard of both buttons, so a running preview also blocks a print and the reverse. It first
// drops the active control, so that a pending edit is posted before the handler reads the
// parameters.
void TF_Print_Form5::Protegido(const std::function<void()> &evento)
{
    clearActiveControl();
    // Checked before the release object exists; otherwise the refused click would clear the flag
    // of the print still running.
    if (BotaoClicado)
        erp::abort();
    BotaoClicado = true;
    // Clears the flag on every way out, including an exception from the handler, so the buttons
    // work again after a failed print.
    struct Libera
    {
        bool &clicado;
        ~Libera() { clicado = false; }
    } libera{BotaoClicado};
    // An empty handler is skipped, since calling an empty std::function throws.
    if (evento)
        evento();
}

void TF_Print_Form5::Preview(QObject *, erp::report::Report &Report, erp::report::RowSource *Dados)
{
    ExecutaPreview(qApp, Report, Dados);
}

// The dialog receives plain pointers to the query and the report, and both must stay alive until
// showModal returns.
void TF_Print_Form5::exportar_relatorio(erp::db::Query *Q_Registro,
                                        erp::report::Report *ppRelatorio,
                                        int NumeroTotalColunas)
{
    std::unique_ptr<TF_RelatorioExportar> dialogo(erp::ui::create<TF_RelatorioExportar>(qApp));
    F_RelatorioExportar = dialogo.get();
    // Declared after the dialog, so the global pointer is cleared before the dialog is deleted.
    struct Libera
    {
        ~Libera() { F_RelatorioExportar = nullptr; }
    } libera;
    dialogo->Q_Registro = Q_Registro;
    dialogo->ppRelatorio = ppRelatorio;
    dialogo->NumeroTotalColunas = NumeroTotalColunas;
    dialogo->showModal();
}

void TF_Print_Form5::exportar_pdf(erp::report::Report &ppRelatorio,
                                  const QString &caminho,
                                  erp::report::RowSource *Dados)
{
    // The question appears only if the file exists, and any answer but Yes leaves it untouched.
    // For a new path the test stops at exists() and the PDF is written at once.
    if (QFileInfo::exists(caminho)
        && erp::ui::messageDlg(QStringLiteral("O Arquivo informado já existe. \r\n"
                                              "Deseja sobrescrever o arquivo existente?"),
                               Icon::Warning,
                               {Result::Yes, Result::No})
               != Result::Yes)
        return;
    RenderizaRelatorio(ppRelatorio, Dados).writePdf(caminho);
    // Reached only if rendering and writing threw nothing; an exception from them goes on to the
    // caller.
    erp::ui::messageDlg(QStringLiteral("Relatório exportado com sucesso"),
                        Icon::Information,
                        {Result::Ok});
}

void TF_Print_Form5::exportar_excel2(erp::db::Query &Q_Registro, const QString &caminho)
{
    // Any standard exception from reading the records or writing the workbook ends in the same
    // message, whatever its cause, and the return below then skips the offer to open the file.
    try {
        const erp::db::DatasetModel registros(&Q_Registro);
        erp::exporting::exportGrid(caminho,
                                   erp::exporting::ExportFormat::Xlsx,
                                   registros,
                                   erp::exporting::allColumns(registros));
    } catch (const std::exception &) {
        erp::ui::messageDlg(QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta "
                                           "instalado o programa: Office ou OpenOffice."),
                            Icon::Information,
                            {Result::Ok});
        return;
    }
    if (erp::ui::dialogs().message(QStringLiteral("Exportação concluída! \r\n"
                                                  "Deseja visualizar a planilha?"),
                                   QStringLiteral(".:: Processo Concluído ::."),
                                   Icon::Confirmation,
                                   {Result::Yes, Result::No})
        == Result::Yes)
        AbrePlanilha(caminho);
}

// The path is made absolute first because a file URL built from a relative path would not locate
// the file. The warning appears only when the desktop reports that it could not open it.
void TF_Print_Form5::AbrePlanilha(const QString &Arquivo)
{
    // No office automation here: the desktop opens the file with its program for the type.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(Arquivo).absoluteFilePath())))
        return;
    erp::ui::dialogs().message(QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o "
                                              "OpenOffice.\r\nVerifique se algum destes softwares "
                                              "estão instalado!"),
                               QStringLiteral(".:: Advertência ::."),
                               Icon::Warning,
                               {Result::Ok});
}
