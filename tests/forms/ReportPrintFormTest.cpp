// The print base form (re-entry guard, preview, exports and their dialog), the grid export of the
// windows' grids, and the inconsistency list's print-out.

#include "ReportFixture.h"

#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/C_Print_Form5.h"
#include "forms/U_Preview.h"
#include "forms/U_ProcessarContabilizacaoInconsistencia.h"
#include "forms/U_RelatorioExportar.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "report/ReportPreview.h"
#include "ui/Form.h"
#include "ui/Grid.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QToolButton>

#include <memory>

using erp::ui::Icon;
using erp::ui::Result;

namespace {

// A report-parameter window: one parameter edit and a print that may click itself again, fail,
// or take the parameter's value.
class TF_ImprimeClientes : public TF_Print_Form5
{
public:
    explicit TF_ImprimeClientes(QObject *owner)
        : TF_Print_Form5(owner)
    {
        setName(QStringLiteral("F_ImprimeClientes"));
        Parametro = new QLineEdit(this);
        Cliente->addWidget(Parametro);
        // Points both buttons at the methods of this class, so that a click runs the base
        // behaviour and then the bookkeeping of the test.
        B_Imprime->OnClick = [this] { B_ImprimeClick(); };
        B_Visualiza->OnClick = [this] { B_VisualizaClick(); };
    }

    void B_ImprimeClick()
    {
        // The base method comes first: if it throws, nothing below runs and the print is not
        // counted.
        TF_Print_Form5::B_ImprimeClick();
        ++impressoes;
        // Copies the guard while the print is still running; after the click it is expected to be
        // false again, so a test could not see it then.
        emAndamento = BotaoClicado;
        // Clicks from inside the handler, the way an impatient second click would arrive during a
        // long print. If the guard let it through, `impressoes` would count it and the handler
        // would call itself without end.
        if (cliqueDuplo)
            B_Imprime->click();
        // Thrown after the count, so a failed print still adds one to `impressoes`.
        if (falha)
            throw erp::Error(QStringLiteral("impressora desligada"));
    }
    void B_VisualizaClick()
    {
        TF_Print_Form5::B_VisualizaClick();
        ++visualizacoes;
    }

    QLineEdit *Parametro;
    int impressoes = 0;
    int visualizacoes = 0;
    bool emAndamento = false;
    bool cliqueDuplo = false;
    bool falha = false;
};

// Creates a fresh window for each test, with the three switches off and the counters at 0. It
// comes after the base SetUp, so exceptions from its clicks are recorded in `errors`.
class PrintFormTest : public report_test::ScriptedTest
{
protected:
    void SetUp() override
    {
        ScriptedTest::SetUp();
        f.reset(erp::ui::create<TF_ImprimeClientes>(nullptr));
    }
    std::unique_ptr<TF_ImprimeClientes> f;
};

TEST_F(PrintFormTest, ToolbarAsTheUserSeesIt)
{
    struct Botao
    {
        QToolButton *botao;
        const char *texto;
        const char *dica;
        // Whether the button is offered on the toolbar; the export and e-mail buttons exist but
        // start hidden.
        bool visivel;
    };
    const Botao botoes[] = {
        {f->B_Visualiza, "&Visualiza", "Exibir o relatório em vídeo", true},
        {f->B_Imprime, "&Imprime", "Imprimir o relatório", true},
        {f->B_Exportar, "E&xportar", "Exportar", false},
        {f->B_Envia, "&Envia", "Enviar E-mail", false},
        {f->B_Sair, "&Sair", "Fechar a janela", true},
    };
    for (const Botao &b : botoes) {
        SCOPED_TRACE(b.texto);
        EXPECT_EQ(b.botao->text(), QString::fromUtf8(b.texto));
        EXPECT_EQ(b.botao->toolTip(), QString::fromUtf8(b.dica));
        // Uses isHidden because the window is never shown here: isVisible would be false for every
        // button, while isHidden tells which ones were hidden on purpose.
        EXPECT_EQ(!b.botao->isHidden(), b.visivel);
    }
    EXPECT_EQ(f->caption(), QStringLiteral("Relatorio"));
    EXPECT_TRUE(f->keyPreview());
}

TEST_F(PrintFormTest, ASecondClickDuringAPrintIsDropped)
{
    f->cliqueDuplo = true;
    f->B_Imprime->click();
    // Two clicks, one print: the inner click must be lost, not queued for later.
    EXPECT_EQ(f->impressoes, 1);
    // The guard was up during the print and is down after it. Both checks are needed, as a guard
    // that is never set would pass the second one alone.
    EXPECT_TRUE(f->emAndamento);
    EXPECT_FALSE(f->BotaoClicado);
    EXPECT_TRUE(errors.isEmpty()) << "the dropped click said something";

    f->cliqueDuplo = false;
    // After the dropped click both buttons must work again, each counting once: one preview, and a
    // second print.
    f->B_Visualiza->click();
    f->B_Imprime->click();
    EXPECT_EQ(f->visualizacoes, 1);
    EXPECT_EQ(f->impressoes, 2);
}

TEST_F(PrintFormTest, AFailedPrintLeavesTheGuardOpen)
{
    f->falha = true;
    f->B_Imprime->click();
    // The exception must still reach the handler; the guard is released without swallowing the
    // message.
    EXPECT_EQ(errors, QStringList{QStringLiteral("impressora desligada")});
    EXPECT_FALSE(f->BotaoClicado);

    f->falha = false;
    f->B_Imprime->click();
    // The failed print counted as 1, so 2 shows that the next click really ran.
    EXPECT_EQ(f->impressoes, 2);
}

TEST_F(PrintFormTest, APendingEditIsCheckedBeforeThePrint)
{
    // Captured by reference in the exit handler, so changing it later turns the same edit from
    // refused to accepted.
    bool valido = false;
    f->setExitHandler(f->Parametro, [&] {
        if (!valido)
            throw erp::Error(QStringLiteral("Parâmetro inválido"));
    });
    // The click can only have an edit to check if the edit is the active control, so this must
    // come before it.
    f->setActiveControl(f->Parametro);
    f->B_Imprime->click();
    // Still 0 because the exception came before the count in B_ImprimeClick. The error is recorded
    // once, and the guard must not stay up after a refusal.
    EXPECT_EQ(f->impressoes, 0);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Parâmetro inválido")});
    EXPECT_FALSE(f->BotaoClicado);

    valido = true;
    f->B_Imprime->click();
    EXPECT_EQ(f->impressoes, 1);
}

TEST_F(PrintFormTest, PreviewShowsTheReportAndReleasesTheWindow)
{
    auto report = report_test::customerReport();
    auto rows = report_test::customers(30);
    QStringList vistos;
    dialogs.onModal(QStringLiteral("F_Preview"), [&](QWidget *) {
        // The texts are copied while the window is open, since F_Preview is expected to be null
        // once Preview returns.
        vistos = F_Preview->ppViewer1->document().texts(0);
        return Result::Cancel;
    });
    f->Preview(f.get(), *report, rows.get());
    EXPECT_TRUE(vistos.contains(QStringLiteral("Cliente número 1")));
    EXPECT_EQ(F_Preview, nullptr);

    // A report that cannot be laid out shows nothing and still releases the window.
    auto semCampo = std::make_unique<erp::report::MemoryRowSource>(QStringList{QStringLiteral("X")});
    // The rows have only the column X while the report asks for CLIENTE, so the layout cannot find
    // its field.
    semCampo->addRow({erp::Value(1)});
    EXPECT_THROW(f->Preview(f.get(), *report, semCampo.get()), erp::Error);
    EXPECT_EQ(F_Preview, nullptr);
    // The list still holds just the first run: the failing report must throw before a window is
    // shown.
    EXPECT_EQ(dialogs.modalRuns(), QStringList{QStringLiteral("F_Preview")});
}

TEST_F(PrintFormTest, PdfExportAsksBeforeReplacingAFile)
{
    auto report = report_test::customerReport();
    auto rows = report_test::customers(120); // 49 lines a page
    const QString pdf = path(QStringLiteral("clientes.pdf"));

    // No answer is queued for this call, because a new file must be written without a question.
    f->exportar_pdf(*report, pdf, rows.get());
    EXPECT_EQ(dialogs.lastMessage().text, QStringLiteral("Relatório exportado com sucesso"));
    EXPECT_EQ(dialogs.lastMessage().icon, Icon::Information);
    const QString texto = report_test::pdfText(pdf);
    // 120 rows at 49 a page make 49 + 49 + 22, so 3 pages.
    EXPECT_EQ(report_test::pdfPages(texto), 3);
    EXPECT_TRUE(texto.contains(QStringLiteral("Cliente número 120")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Página 3 de 3")));

    // Two rows fit on one page, so the page count alone tells which export the file holds: 3 for
    // the old one, 1 for the new one.
    rows = report_test::customers(2);
    const QString pergunta = QStringLiteral(
        "O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");
    // Forgets the success message of the first export, so that the count below sees the question
    // alone.
    dialogs.clearRecords();
    dialogs.pushAnswer(Result::No);
    f->exportar_pdf(*report, pdf, rows.get());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.lastMessage().text, pergunta);
    EXPECT_EQ(dialogs.lastMessage().icon, Icon::Warning);
    EXPECT_EQ(dialogs.lastMessage().buttons, (erp::ui::Buttons{Result::Yes, Result::No}));
    // After No the file must be the old one, untouched, and since just one message was recorded,
    // no success was reported either.
    EXPECT_EQ(report_test::pdfPages(report_test::pdfText(pdf)), 3);

    dialogs.pushAnswer(Result::Yes);
    f->exportar_pdf(*report, pdf, rows.get());
    // One page means the old file was replaced and not added to.
    EXPECT_EQ(report_test::pdfPages(report_test::pdfText(pdf)), 1);
    EXPECT_EQ(dialogs.lastMessage().text, QStringLiteral("Relatório exportado com sucesso"));
}

// --- with the database -----------------------------------------------------------------------

class PrintFormDbTest : public report_test::DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // Needs the data module, so it follows the base SetUp. Ordering by codigo makes customer 1
        // the first row and customer 60 the last.
        Q = std::make_unique<erp::db::Query>(&DataBase());
        Q->setSql({QStringLiteral("SELECT codigo, nome, limite, cadastro "
                                  "FROM cliente_listagem ORDER BY codigo")});
        Q->open();
    }
    void TearDown() override
    {
        // The query holds a pointer to the database of the data module, so it has to go before the
        // base TearDown deletes that module.
        Q.reset();
        DataModuleTest::TearDown();
    }

    // The shared strings and the first sheet of a workbook.
    static QString workbookText(const QString &fileName)
    {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"),
                    {QStringLiteral("-p"),
                     fileName,
                     QStringLiteral("xl/sharedStrings.xml"),
                     QStringLiteral("xl/worksheets/sheet1.xml")});
        // The outcome is not tested here: if unzip gives no output the text is empty, and the
        // checks on the expected strings fail in the test.
        unzip.waitForFinished(30000);
        return QString::fromUtf8(unzip.readAllStandardOutput());
    }

    std::unique_ptr<erp::db::Query> Q;
};

TEST_F(PrintFormDbTest, WorkbookExportOffersToOpenTheFile)
{
    std::unique_ptr<TF_Print_Form5> f(erp::ui::create<TF_Print_Form5>(nullptr));
    const QString planilha = path(QStringLiteral("clientes.xlsx"));
    // Answers No to the offer to open the workbook, so that the test starts no spreadsheet
    // program.
    dialogs.pushAnswer(Result::No);
    f->exportar_excel2(*Q, planilha);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.lastMessage().text,
              QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"));
    EXPECT_EQ(dialogs.lastMessage().caption, QStringLiteral(".:: Processo Concluído ::."));
    EXPECT_EQ(dialogs.lastMessage().buttons, (erp::ui::Buttons{Result::Yes, Result::No}));
    const QString conteudo = workbookText(planilha);
    // The headings are expected in upper case although the query names its columns in lower case.
    // 6030 is the limite of customer 60, 60 * 100.5, looked for as a cell value of the sheet and
    // not as text.
    for (const char *esperado : {"CODIGO", "NOME", "LIMITE", "Açougue Coração 60", "<v>6030</v>"})
        EXPECT_TRUE(conteudo.contains(QString::fromUtf8(esperado))) << esperado;

    dialogs.clearRecords();
    // The folders do not exist, so the file cannot be written. The failure has to come as one
    // message instead of an exception, and without the question about opening the file.
    f->exportar_excel2(*Q, path(QStringLiteral("pasta/que/nao/existe.xlsx")));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.lastMessage().text,
              QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o "
                             "programa: Office ou OpenOffice."));
}

TEST_F(PrintFormDbTest, ExportDialogSavesTheChosenFormat)
{
    std::unique_ptr<TF_Print_Form5> f(erp::ui::create<TF_Print_Form5>(nullptr));
    auto report = std::make_unique<erp::report::Report>();
    report->detail().setHeight(20);
    auto &nome = report->detail().add<erp::report::DataField>(QStringLiteral("Nome"));
    // Must be a column of the query, because the same rows feed both the workbook and this report.
    nome.setFieldName(QStringLiteral("NOME"));
    nome.setGeometry(0, 0, 300, 18);
    const QString base = path(QStringLiteral("exportado"));

    dialogs.onModal(QStringLiteral("F_RelatorioExportar"), [&](QWidget *w) {
        auto *d = qobject_cast<TF_RelatorioExportar *>(w);
        // The global is set only while the export dialog runs; it is checked again after the call,
        // when it must be null.
        EXPECT_NE(F_Print_Form5, nullptr);
        EXPECT_EQ(d->caption(), QStringLiteral("Exportar"));
        EXPECT_EQ(d->B_Localiza->text(), QStringLiteral("&Salvar"));
        EXPECT_EQ(d->cxComboFormaExportar->currentText(), QStringLiteral("Excel"));

        // Saving without a path must be refused, with the focus put on the path edit so the user
        // can fill it in.
        d->B_Localiza->click();
        EXPECT_EQ(dialogs.lastMessage().text,
                  QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, "
                                 "verifique!"));
        EXPECT_EQ(d->activeControl(), d->caminho);

        // The scripted file dialog returns a name without extension; with Excel chosen, the path
        // edit must then show it with .xlsx added.
        dialogs.pushFileName(base);
        d->b_arquivo->click();
        EXPECT_EQ(d->caminho->text(), base + QStringLiteral(".xlsx"));
        d->cxComboFormaExportar->setCurrentText(QStringLiteral("PDF"));
        // Puts the bare name back after PDF is chosen. The file is later read as base + ".pdf", so
        // saving must add the extension by itself, not just the file dialog.
        d->caminho->setText(base);
        d->B_Localiza->click();
        return Result::Cancel;
    });
    f->exportar_relatorio(Q.get(), report.get(), 0);

    // Checks made inside the dialog cover its state; what follows covers the result: no recorded
    // exception, both globals null again, and a PDF with the first and the last customer.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(F_RelatorioExportar, nullptr);
    EXPECT_EQ(F_Print_Form5, nullptr);
    EXPECT_EQ(dialogs.lastMessage().text, QStringLiteral("Relatório exportado com sucesso"));
    const QString texto = report_test::pdfText(base + QStringLiteral(".pdf"));
    EXPECT_TRUE(texto.contains(QStringLiteral("Açougue Coração 1")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Açougue Coração 60")));
}

// A window's grid exported with the shared routine: other extensions refused, the message after.
TEST_F(PrintFormDbTest, GridExportRefusesOtherExtensionsAndReportsCompletion)
{
    // Local to the test, so the grid is gone before TearDown destroys the query it shows.
    erp::ui::Grid grade(nullptr, erp::ui::Grid::Kind::TableView);
    grade.addColumn(QStringLiteral("CODIGO"), QStringLiteral("Código"), 60);
    grade.addColumn(QStringLiteral("NOME"), QStringLiteral("Nome"), 200);
    grade.setDataSet(Q.get());

    for (const char *nome : {"clientes.csv", "clientes.pdf", "clientes"}) {
        SCOPED_TRACE(nome);
        const QString arquivo = path(QString::fromLatin1(nome));
        dialogs.pushFileName(arquivo);
        // Called directly, so the exception comes to the test and its text can be compared. If
        // nothing is thrown the failure is noted and the loop still tries the other names.
        try {
            ExportaGridExcel(&grade);
            ADD_FAILURE() << "exported";
        } catch (const erp::Error &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Extensão de arquivo não suportada!"));
        }
        EXPECT_FALSE(QFile::exists(arquivo));
    }
    // A refusal is told by the exception alone, so no message box may have appeared for the three
    // names. This also makes the count of 1 further down belong to the accepted export.
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // The upper-case extension checks that the comparison ignores case.
    const QString xls = path(QStringLiteral("clientes.XLS"));
    dialogs.pushFileName(xls);
    ExportaGridExcel(&grade);
    EXPECT_GT(QFileInfo(xls).size(), 0);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.lastMessage().text, QStringLiteral("Exportação do grid concluída."));
    EXPECT_EQ(dialogs.lastMessage().icon, Icon::Information);
    EXPECT_EQ(dialogs.lastMessage().buttons, erp::ui::Buttons{Result::Ok});
    EXPECT_EQ(dialogs.fileRequests().last().title, QStringLiteral("Exportar dados do grid"));
}

TEST_F(PrintFormDbTest, InconsistencyListPrintsThroughThePrintDialog)
{
    // Registers two entries that differ in key and text, so the print-out can be checked for both
    // and not just for one.
    for (const char *chave : {"K1", "K2"}) {
        exec(QStringLiteral("select nuvra_fis.pkg_inconsistencia_contabil__registra_inconsistencia("
                            "1, '2024-05-02 00:00:00', $1, 'NFE', '4711', $2)"),
             {erp::Value(QString::fromLatin1(chave)),
              erp::Value(QStringLiteral("Conta contábil inexistente ") + QLatin1String(chave))});
    }
    // Called once, after both entries are registered. All of this runs in the transaction of the
    // fixture, so the rollback in TearDown takes it back.
    exec(QStringLiteral("select nuvra_fis.pkg_inconsistencia_contabil__grava_inconsistencia()"));
    // Created only after the entries are stored, so they are there whenever the window reads them.
    std::unique_ptr<TF_ProcessarContabilizacaoInconsistencia> f(
        erp::ui::create<TF_ProcessarContabilizacaoInconsistencia>(nullptr));

    const QString pdf = path(QStringLiteral("inconsistencias.pdf"));
    dialogs.onModal(QStringLiteral("PrintDialog"), [&](QWidget *w) {
        auto *dialogo = qobject_cast<QPrintDialog *>(w);
        dialogo->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialogo->printer()->setOutputFileName(pdf);
        return Result::Ok;
    });
    f->B_Imprime->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // The print button must go straight to the print dialog: a preview or a second dialog would
    // show up in this list.
    EXPECT_EQ(dialogs.modalRuns(), QStringList{QStringLiteral("PrintDialog")});
    const QString texto = report_test::pdfText(pdf);
    // Two entries fit on one page; the texts below then cover the title, the period line, both
    // entries and the closing line.
    EXPECT_EQ(report_test::pdfPages(texto), 1);
    for (const char *esperado : {"Relação Inconsistências Contabilização",
                                 "Período:",
                                 "Conta contábil inexistente K1",
                                 "Conta contábil inexistente K2",
                                 "Nuvra - Sistemas Corporativos - RB"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado;
}

} // namespace
