#pragma once

#include "forms/C_Global_Form5.h"

#include <QString>

#include <functional>

class QFrame;
class QPrintDialog;

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::forms {
class SpeedButton;
} // namespace erp::forms

namespace erp::i18n {
class TranslationTable;
} // namespace erp::i18n

namespace erp::report {
class Report;
class RowSource;
} // namespace erp::report

/// The base of the report-parameter windows: the user sets a print-out's parameters and previews
/// or prints it. A print already running ignores further clicks on either button. Enter moves to
/// the next control.
///
/// A derived window assigns its own handlers to `B_Visualiza` and `B_Imprime` in its
/// constructor; FormCreate (run by erp::ui::create, or called first by a derived create handler)
/// keeps them and puts the guarded handlers on the buttons instead.
class TF_Print_Form5 : public TF_Global_Form5
{
    Q_OBJECT
public:
    explicit TF_Print_Form5(QObject *owner = nullptr);
    ~TF_Print_Form5() override;

    erp::forms::SpeedButton *B_Visualiza;
    erp::forms::SpeedButton *B_Imprime;
    erp::forms::SpeedButton *B_Exportar;
    erp::forms::SpeedButton *B_Envia;
    erp::forms::SpeedButton *B_Sair;
    QFrame *ToolButton1;
    erp::i18n::TranslationTable *siLang_F_Print_Form5; // owned (child)

    /// The printer set-up dialog (page numbers on), made on first use.
    QPrintDialog *PrintDialog1();

    /// True only while a guarded print handler runs.
    bool BotaoClicado = false;
    /// The derived window's own click handlers of `B_Visualiza` and `B_Imprime`.
    std::function<void()> EventoVisualizaFilho;
    std::function<void()> EventoImprimeFilho;

    // Left to derived windows; the base does not use them.
    erp::db::Query *MainTable = nullptr;        // not owned
    erp::report::Report *ppRelatorio = nullptr; // not owned
    int QuantidadeColunas = 0;
    int forma_exportar = 0;
    QString caminho;

    /// Lets pending window messages run and installs the re-entry guard on the two buttons.
    void FormCreate();
    void FormShow();
    /// Enter handling, variant A.
    void FormKeyPress(QChar &Key);
    void B_VisualizaClick();
    void B_ImprimeClick();
    void B_SairClick();
    /// Runs the printer set-up dialog.
    void B_ConfiguraClick();
    void ToolButton6Click();

    /// Posts a pending edit, then runs the derived preview unless a print is already running.
    void VisualizaProtegido();
    /// Posts a pending edit, then runs the derived print unless a print is already running.
    void ImprimeProtegido();

    /// Shows the report over the records of Dados in the preview, modally.
    void Preview(QObject *Sender,
                 erp::report::Report &Report,
                 erp::report::RowSource *Dados = nullptr);

    /// Runs the export dialog for the records of Q_Registro and the report over them.
    void exportar_relatorio(erp::db::Query *Q_Registro,
                            erp::report::Report *ppRelatorio,
                            int NumeroTotalColunas);
    /// Writes the report over the records of Dados as a PDF file, asking before it replaces one.
    void exportar_pdf(erp::report::Report &ppRelatorio,
                      const QString &caminho,
                      erp::report::RowSource *Dados = nullptr);
    /// Writes every record of the query to a workbook (a header row of display labels, numbers
    /// as numbers, anything else as shown) and offers to open it.
    void exportar_excel2(erp::db::Query &Q_Registro, const QString &caminho);
    /// Opens a saved workbook with the desktop's program for it.
    void AbrePlanilha(const QString &Arquivo);

private:
    void Protegido(const std::function<void()> &evento);

    QPrintDialog *m_printDialog = nullptr; // owned (child)
};

/// The print form of the export dialog, while that dialog exists.
extern TF_Print_Form5 *F_Print_Form5;
