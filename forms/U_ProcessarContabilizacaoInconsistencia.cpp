/*
 * Shows the recorded accounting inconsistencies in a grid and prints the same rows as a report.
 * The constructor builds the toolbar, the query, the grid and the report layout and opens the
 * query, so the rows are loaded before the window appears. FormCreate then stores the company name
 * and the period as text. Printing goes from B_ImprimeClick to Documento, which renders the layout
 * over Q_Inconsistencia; at that moment the report's beforePrint handler copies the two texts into
 * the header. FormCreate therefore has to run before Documento, or the header prints blank values.
 */
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include "Rotinas.h"
#include "U_Datamodule_Library.h"

#include "core/Format.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/U_Preview.h"
#include "report/Document.h"
#include "report/QueryRowSource.h"
#include "report/Report.h"
#include "ui/Grid.h"

#include <QFrame>
#include <QVBoxLayout>

using namespace erp::report;

TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia = nullptr;

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QObject *owner)
    : TF_Single_Form5(owner)
{
    setName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setCaption(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(760, 420);

    ToolButton1 = erp::forms::CriaDivisor(ToolBar1, QStringLiteral("ToolButton1"));
    B_Imprime = new erp::forms::SpeedButton(ToolBar1,
                                            QStringLiteral("B_Imprime"),
                                            QStringLiteral("&Imprime"),
                                            QStringLiteral("Imprimir o relatório"));

    Q_Inconsistencia = new erp::db::Query(&DataBase(), this);
    Q_Inconsistencia->setObjectName(QStringLiteral("Q_Inconsistencia"));
    // The statement returns the error text twice: I.* brings the whole DESCRICAO_ERRO, which the
    // report's memo prints, and DESCRICAO holds its first 250 characters for the one-line grid
    // column. Renaming either alias or column breaks its consumer.
    Q_Inconsistencia->setSql(
        {QStringLiteral("SELECT I.*, SUBSTR(I.DESCRICAO_ERRO, 1, 250) AS DESCRICAO"),
         QStringLiteral("  FROM NUVRA_FIS.INCONSISTENCIA_CONTABILIZACAO I"),
         QStringLiteral(" ORDER BY I.DATA, I.ESPECIE")});

    cxGrid1 = new erp::ui::Grid(this, erp::ui::Grid::Kind::TableView);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    const QString vista = QStringLiteral("cxGrid1DBTableView1");
    struct Coluna
    {
        const char *campo;
        const char *titulo;
        int largura;
    };
    const Coluna colunas[] = {
        {"CODIGO_EMPRESA", "Empresa", 70},
        {"DATA", "Data", 80},
        {"CHAVE", "Chave", 110},
        {"ESPECIE", "Espécie", 70},
        {"DOCUMENTO", "Documento", 90},
        {"DESCRICAO", "Descrição", 320},
    };
    // Field names are plain ASCII, while titles such as "Espécie" carry accents, so only the
    // titles are read as UTF-8. Each column's own name joins the view and the field: DATA becomes
    // "cxGrid1DBTableView1DATA".
    for (const Coluna &c : colunas) {
        const QString campo = QString::fromLatin1(c.campo);
        cxGrid1->addColumn(campo, QString::fromUtf8(c.titulo), c.largura, vista + campo);
    }
    // The look-up result is used at once, so the CODIGO_EMPRESA column must already have been
    // added by the loop above. The footer counts rows under that column; it does not add up
    // company codes.
    cxGrid1->columnByField(QStringLiteral("CODIGO_EMPRESA"))
        ->setFooterSummary(erp::ui::SummaryKind::Count, QStringLiteral("Total:,0"));
    cxGrid1->setFooterVisible(true);
    cxGrid1->setDataSet(Q_Inconsistencia);
    Cliente->addWidget(cxGrid1);

    Q_Inconsistencia->open();
    CriaRelatorio();

    onCreate = [this] { FormCreate(); };
    onShow = [this] { FormShow(); };
    B_Imprime->OnClick = [this] { B_ImprimeClick(); };
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() = default;

// Builds the layout once and leaves the data out of it: fields are tied to query columns by name
// and read when the report is rendered. Positions are relative to the band that holds the element.
void TF_ProcessarContabilizacaoInconsistencia::CriaRelatorio()
{
    Relatorio = std::make_unique<Report>();
    Report &r = *Relatorio;
    r.page().setOrientation(QPageLayout::Portrait);
    // The order is left, top, right, bottom, so only the bottom margin is the wide one. The band
    // width is read after the orientation and margins are set, because the lines, the memo and the
    // page number take their extents from it.
    r.page().setMargins(QMarginsF(mm(6.35), mm(6.35), mm(6.35), mm(19.05)));
    const double largura = r.page().bandWidth();
    const QFont normal(QStringLiteral("Arial"), 8);
    QFont negrito = normal;
    negrito.setBold(true);
    QFont titulo(QStringLiteral("Arial"), 12);
    titulo.setBold(true);

    // Adds a label with zero width and height and lets auto-size derive both from text and font.
    // The returned reference is to the element the band holds, so the caller can go on adjusting
    // it, as the title does.
    auto rotulo = [](Band &banda,
                     const QString &nome,
                     const QString &texto,
                     double x,
                     double y,
                     const QFont &fonte) -> Label & {
        Label &l = banda.add<Label>(nome);
        l.setText(texto);
        l.setFont(fonte);
        l.setGeometry(x, y, 0, 0);
        l.setAutoSize(true);
        return l;
    };

    // Columns of the header and of the detail line: field, title, left edge, width.
    struct Coluna
    {
        const char *campo;
        const char *titulo;
        double x;
        double largura;
    };
    // The columns leave a gap of 5 between them: Empresa ends at 0 + 50 = 50 and Data starts at
    // 55, and Documento ends at 290 + 75 = 365 with the description starting at 370. Widening one
    // column means moving those to its right, xDescricao included.
    const Coluna colunas[] = {
        {"CODIGO_EMPRESA", "Empresa", 0, 50},
        {"DATA", "Data", 55, 70},
        {"CHAVE", "Chave", 130, 95},
        {"ESPECIE", "Espécie", 230, 55},
        {"DOCUMENTO", "Documento", 290, 75},
    };
    const double xDescricao = 370;

    Band &cabecalho = r.pageHeader();
    cabecalho.setHeight(92);
    Label &tituloRelatorio = rotulo(cabecalho,
                                    QStringLiteral("ppLabel1"),
                                    QStringLiteral("Relação Inconsistências Contabilização"),
                                    0,
                                    0,
                                    titulo);
    tituloRelatorio.setAlignment(Qt::AlignHCenter);
    tituloRelatorio.setAlignToBand(true);
    rotulo(cabecalho, QStringLiteral("ppLabel2"), QStringLiteral("Empresa:"), 0, 30, negrito);
    // Created empty on purpose: RelatorioBeforePrint finds this label and pplbPeriodo by these
    // exact names and fills them at print time.
    rotulo(cabecalho, QStringLiteral("pplbEmpresa"), QString(), 60, 30, normal);
    rotulo(cabecalho, QStringLiteral("ppLabel3"), QStringLiteral("Período:"), 0, 46, negrito);
    rotulo(cabecalho, QStringLiteral("pplbPeriodo"), QString(), 60, 46, normal);
    for (const Coluna &c : colunas) {
        rotulo(cabecalho,
               QStringLiteral("ppTitulo") + QLatin1String(c.campo),
               QString::fromUtf8(c.titulo),
               c.x,
               70,
               negrito);
    }
    rotulo(cabecalho,
           QStringLiteral("ppTituloDESCRICAO"),
           QStringLiteral("Descrição"),
           xDescricao,
           70,
           negrito);
    Shape &linhaCabecalho = cabecalho.add<Shape>(QStringLiteral("ppLine1"),
                                                 Shape::Kind::HorizontalLine);
    linhaCabecalho.setGeometry(0, 86, largura, 1);

    Band &detalhe = r.detail();
    detalhe.setHeight(16);
    for (const Coluna &c : colunas) {
        DataField &campo = detalhe.add<DataField>(QStringLiteral("ppDB") + QLatin1String(c.campo));
        campo.setFieldName(QString::fromLatin1(c.campo));
        campo.setFont(normal);
        campo.setGeometry(c.x, 2, c.largura, 0);
    }
    // The memo takes the width left over from the fixed columns and may stretch, so a long error
    // text makes its line taller than the band's 16 instead of being cut.
    Memo &descricao = detalhe.add<Memo>(QStringLiteral("ppDBDESCRICAO_ERRO"));
    descricao.setFieldName(QStringLiteral("DESCRICAO_ERRO"));
    descricao.setFont(normal);
    descricao.setGeometry(xDescricao, 2, largura - xDescricao, 0);
    descricao.setStretch(true);

    Band &rodape = r.pageFooter();
    rodape.setHeight(24);
    Shape &linhaRodape = rodape.add<Shape>(QStringLiteral("ppLine2"), Shape::Kind::HorizontalLine);
    linhaRodape.setGeometry(0, 2, largura, 1);
    rotulo(rodape,
           QStringLiteral("ppLabel4"),
           QStringLiteral("Nuvra - Sistemas Corporativos - RB"),
           0,
           6,
           normal);
    rotulo(rodape, QStringLiteral("ppLabel5"), QStringLiteral("Emissão:"), 330, 6, normal);
    SystemField &emissao = rodape.add<SystemField>(QStringLiteral("ppSystemVariable1"),
                                                   SystemField::Kind::Date);
    emissao.setFont(normal);
    emissao.setGeometry(380, 6, 0, 0); // a space after "Emissão:"
    emissao.setAutoSize(true);
    rotulo(rodape, QStringLiteral("ppLabel6"), QStringLiteral("Pag.:"), largura - 60, 6, normal);
    SystemField &pagina = rodape.add<SystemField>(QStringLiteral("ppSystemVariable2"),
                                                  SystemField::Kind::PageNumber);
    pagina.setFont(normal);
    // The box is 30 wide and starts 30 before the right edge, so the right-aligned number ends
    // exactly at the edge, and more digits grow towards "Pag.:".
    pagina.setGeometry(largura - 30, 6, 30, 0);
    pagina.setAlignment(Qt::AlignRight);

    r.beforePrint = [this] { RelatorioBeforePrint(); };
}

// Turns the current company and the server's date into the header texts. The date is read once and
// used for both ends, so the period covers a single day and cannot straddle midnight. A company
// code of zero or less yields "<Todas>" as the name.
void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    TF_Single_Form5::FormCreate();
    sEmpresaContabil = BuscaRazaoSocial(EmpresaAtual().toDouble());
    const QString hoje = erp::formatDateTime(erp::formatSettings().shortDateFormat, DataServidor());
    sPeriodoContabil = hoje + QStringLiteral(" a ") + hoje;
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow()
{
    TF_Single_Form5::FormShow();
}

// Runs from the report's beforePrint hook. The look-ups are dereferenced without a check, so both
// label names must match those given in CriaRelatorio.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint()
{
    Relatorio->find<Label>(QStringLiteral("pplbEmpresa"))->setText(sEmpresaContabil);
    Relatorio->find<Label>(QStringLiteral("pplbPeriodo"))->setText(sPeriodoContabil);
}

// Lays the report out over the same query the grid displays. The row source is local and ends with
// this call, so it serves only the rendering.
Document TF_ProcessarContabilizacaoInconsistencia::Documento()
{
    QueryRowSource Q_Relatorio(*Q_Inconsistencia);
    return Relatorio->render(&Q_Relatorio);
}

// The pages are laid out before the print dialog opens, since the argument is evaluated first. A
// cancelled dialog returns false, which needs no reaction here; a printer that cannot start raises
// erp::Error.
void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    ImprimeDocumento(Documento(), this);
}
