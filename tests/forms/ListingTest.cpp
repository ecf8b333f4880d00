// The grid listing end to end: a grid over a real dataset laid out as a listing (alignment by the
// grid's kind, landscape turn, columns left out), rendered, and printed from a browse window.

#include "ReportFixture.h"

#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/C_EntryGrid5.h"
#include "forms/U_Listagem5.h"
#include "forms/U_Preview.h"
#include "frame/U_Datamodule_Library.h"
#include "report/ReportPreview.h"
#include "ui/Form.h"
#include "ui/Grid.h"

#include <QBuffer>
#include <QImage>

#include <memory>

using erp::ui::Grid;
using erp::ui::Result;
using namespace erp::report;

namespace {

// Fixture with one open query over cliente_listagem, shared by the tests below. The rows come
// ordered by codigo, so a test can count on the first record being printed on page one.
class ListingTest : public report_test::DataModuleTest
{
protected:
    void SetUp() override
    {
        // The base goes first: the query on the next line is built on DataBase().
        DataModuleTest::SetUp();
        Q = std::make_unique<erp::db::Query>(&DataBase());
        Q->setSql({QStringLiteral("SELECT codigo, nome, cidade, limite, cadastro, obs "
                                  "FROM cliente_listagem ORDER BY codigo")});
        Q->open();
    }
    void TearDown() override
    {
        // Released before the base teardown, since the query was built on the base's database.
        Q.reset();
        DataModuleTest::TearDown();
    }

    std::unique_ptr<erp::db::Query> Q;
};

// One grid column of a case. Visibility defaults to true, so a row of the table spells it out only
// for a hidden column.
struct Coluna
{
    const char *campo;
    const char *titulo;
    // Given to addColumn and expected back unchanged as the width of the printed title.
    int largura;
    bool visivel = true;
};

// Where one column must appear in the report. A grid column without such an entry must have
// neither title nor field.
struct Listado
{
    int coluna; ///< index among the grid's columns
    // Left edge of both the title and the field. The first column starts at 1 and each following
    // one at the previous left + the previous width + 10, so after 60 wide at 1 comes 71, and
    // after 200 wide at 71 comes 281.
    double esquerda;
    Qt::Alignment alinhamento;
};

// A grid to build and the layout expected from it. Entries in listados refer to colunas by index,
// so reordering the columns means renumbering the entries.
struct ListingCase
{
    const char *name;
    Grid::Kind kind;
    std::vector<Coluna> colunas;
    bool paisagem;
    std::vector<Listado> listados;
};

const Qt::Alignment L = Qt::AlignLeft;
const Qt::Alignment R = Qt::AlignRight;

// Between them the cases show how the kinds differ: a DbGrid puts texts and dates left and numbers
// right, a TableView puts texts right too and lists hidden columns, a BandedTableView skips hidden
// ones. A skipped column takes no room. In the wide case OBS would run from 721 to 1221 and is
// dropped, so CODIGO takes 721 and ends at 781.
const ListingCase listingCases[] = {
    {"NarrowDbGridStaysPortraitAndAlignsOnlyNumbersRight",
     Grid::Kind::DbGrid,
     {{"CODIGO", "Código", 60},
      {"NOME", "Nome", 200},
      {"LIMITE", "Limite", 90},
      {"CADASTRO", "Cadastro", 80}},
     false,
     {{0, 1, R}, {1, 71, L}, {2, 281, R}, {3, 381, L}}},
    {"WideDbGridTurnsLandscapeAndDropsWhatStillRunsPast",
     Grid::Kind::DbGrid,
     {{"NOME", "Nome", 400},
      {"CIDADE", "Cidade", 300},
      {"OBS", "Observação", 500},
      {"CODIGO", "Código", 60}},
     true,
     {{0, 1, L}, {1, 411, L}, {3, 721, R}}},
    {"TableViewListsHiddenColumnsAndAlignsTextsRight",
     Grid::Kind::TableView,
     {{"CODIGO", "Código", 60}, {"CIDADE", "Cidade", 100, false}, {"NOME", "Nome", 200}},
     false,
     {{0, 1, R}, {1, 71, R}, {2, 181, R}}},
    {"BandedViewLeavesHiddenColumnsOut",
     Grid::Kind::BandedTableView,
     {{"CODIGO", "Código", 60}, {"CIDADE", "Cidade", 100, false}, {"NOME", "Nome", 200}},
     false,
     {{0, 1, R}, {2, 71, R}}},
};

// CriaRelatorio is overloaded on the wrapper type, which is fixed at compile time, so the run-time
// kind is turned into the matching wrapper here. A new kind needs its own case, or no report is
// created for it.
void criaRelatorio(TF_Listagem5 &listagem, Grid &grade)
{
    switch (grade.kind()) {
    case Grid::Kind::DbGrid:
        listagem.CriaRelatorio(TF_Listagem5::TDBGrid{&grade});
        break;
    case Grid::Kind::TableView:
        listagem.CriaRelatorio(TF_Listagem5::TcxGridDBTableView{&grade});
        break;
    case Grid::Kind::BandedTableView:
        listagem.CriaRelatorio(TF_Listagem5::TcxGridDBBandedTableView{&grade});
        break;
    }
}

// For each case the elements are checked first on the report itself, then in the rendered
// document. All cases share one query, so each must leave it usable for the next.
TEST_F(ListingTest, LaysTheGridOutAndPrintsItsRecords)
{
    for (const ListingCase &c : listingCases) {
        SCOPED_TRACE(c.name);
        Grid grade(nullptr, c.kind);
        for (const Coluna &coluna : c.colunas) {
            grade
                .addColumn(QString::fromLatin1(coluna.campo),
                           QString::fromUtf8(coluna.titulo),
                           coluna.largura)
                ->setVisible(coluna.visivel);
        }
        grade.setDataSet(Q.get());
        // A position other than the first, so that the check at the end can tell a restored
        // position from one left at the start or the end.
        Q->setRecNo(4);

        TF_Listagem5 listagem;
        // Read before the layout, because a landscape turn moves this label 328 to the right and a
        // portrait page leaves it alone.
        const double emissaoRetrato = listagem.QRLabel5->left();
        criaRelatorio(listagem, grade);
        EXPECT_EQ(listagem.DataSet, Q.get());

        const PageSetup &pagina = listagem.QuickRep1.page();
        EXPECT_EQ(pagina.orientation(), c.paisagem ? QPageLayout::Landscape : QPageLayout::Portrait);
        EXPECT_DOUBLE_EQ(listagem.QRLabel5->left(), emissaoRetrato + (c.paisagem ? 328 : 0));
        // Element names carry the grid's column index, not the place in the listing: in the wide
        // case the third listed column is still Titulo3 and Campo3.
        for (size_t i = 0; i < c.colunas.size(); ++i) {
            // No match means the case expects this column to be left out.
            const auto listado = std::find_if(c.listados.begin(), c.listados.end(), [&](auto &l) {
                return l.coluna == int(i);
            });
            auto *titulo = listagem.QuickRep1.find<Label>(QStringLiteral("Titulo%1").arg(i));
            auto *campo = listagem.QuickRep1.find<DataField>(QStringLiteral("Campo%1").arg(i));
            if (listado == c.listados.end()) {
                EXPECT_EQ(titulo, nullptr) << "column " << i << " listed";
                EXPECT_EQ(campo, nullptr);
                continue;
            }
            // Asserted rather than expected, since the lines below dereference both pointers. A
            // failure here ends the whole test, later cases included.
            ASSERT_NE(titulo, nullptr) << "column " << i << " left out";
            ASSERT_NE(campo, nullptr);
            EXPECT_EQ(titulo->text(), QString::fromUtf8(c.colunas[i].titulo));
            EXPECT_EQ(campo->fieldName(), QString::fromLatin1(c.colunas[i].campo));
            EXPECT_DOUBLE_EQ(titulo->left(), listado->esquerda);
            EXPECT_DOUBLE_EQ(campo->left(), listado->esquerda);
            EXPECT_DOUBLE_EQ(titulo->width(), c.colunas[i].largura);
            EXPECT_EQ(titulo->alignment(), listado->alinhamento);
            EXPECT_EQ(campo->alignment(), listado->alinhamento);
            EXPECT_TRUE(titulo->font().bold());
            // Whatever was kept must fit within the band, which is the condition that drops OBS
            // from the wide case.
            EXPECT_LE(campo->left() + campo->width(), pagina.bandWidth());
        }

        // Every record prints, the dataset ends where it was.
        const Document documento = listagem.Documento();
        EXPECT_EQ(documento.orientation(), pagina.orientation());
        // Texts of all pages together, so that the issue label can be counted against the number
        // of pages: one for each page.
        QStringList textos;
        for (int p = 0; p < documento.pageCount(); ++p)
            textos += documento.texts(p);
        EXPECT_EQ(textos.count(QStringLiteral("Emissão:")), documento.pageCount());
        // NOME is listed in every case, so the first record's name must be on page one whatever
        // the grid's kind.
        EXPECT_TRUE(documento.texts(0).contains(QStringLiteral("Açougue Coração 1")));
        EXPECT_TRUE(documento.texts(0).contains(QString::fromUtf8(c.colunas[0].titulo)));
        EXPECT_GT(documento.pageCount(), 1);
        EXPECT_EQ(Q->recNo(), 4);
    }
}

// Without a dataset the layout stops before it creates elements: the column added here gets
// neither a title nor a field.
TEST_F(ListingTest, GridWithoutDatasetListsNothing)
{
    Grid grade;
    grade.addColumn(QStringLiteral("CODIGO"), QStringLiteral("Código"), 60);
    TF_Listagem5 listagem;
    listagem.CriaRelatorio(TF_Listagem5::TDBGrid{&grade});
    EXPECT_EQ(listagem.DataSet, nullptr);
    EXPECT_TRUE(listagem.QuickRep1.columnHeader().elements().empty());
    EXPECT_TRUE(listagem.QuickRep1.detail().elements().empty());
}

// The company's logo prints in the header, loaded once per report: a logo changed afterwards
// is not read again, and a hidden image loads nothing.
TEST_F(ListingTest, LogoIsLoadedOncePerReport)
{
    const qint64 empresa = erp::test::uniqueKey(DataBase().handle());
    exec(QStringLiteral("insert into nuvra_fis.empresa (codigo_empresa, razao_social, uf) "
                        "values ($1, 'Frigorífico Teste', 'SC')"),
         {erp::Value(empresa)});
    // The logo is stored in this company's row, so the company is set before any report is built.
    exec(QStringLiteral("select nuvra.pkg_nuvra__set_empresa($1)"), {erp::Value(empresa)});
    // Stores a plain PNG as the company's logo. PNG keeps the pixel size, so the size alone tells
    // later which of the stored logos was printed.
    auto grava = [&](QSize tamanho) {
        QImage imagem(tamanho, QImage::Format_RGB32);
        imagem.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        imagem.save(&buffer, "PNG");
        exec(QStringLiteral("update nuvra_fis.empresa set logotipo = $2 where codigo_empresa = $1"),
             {erp::Value(empresa), erp::Value(png)});
    };
    // Sizes of the images drawn on the first page, in drawing order. An empty list means that no
    // logo was printed.
    auto logotipos = [](const Document &documento) {
        std::vector<QSize> tamanhos;
        for (const DrawOp &op : documento.page(0).ops) {
            if (op.kind == DrawOp::Kind::Image)
                tamanhos.push_back(op.image.size());
        }
        return tamanhos;
    };
    Grid grade;
    grade.addColumn(QStringLiteral("NOME"), QStringLiteral("Nome"), 200);
    grade.setDataSet(Q.get());

    grava(QSize(4, 3));
    TF_Listagem5 listagem;
    listagem.CriaRelatorio(TF_Listagem5::TDBGrid{&grade});
    EXPECT_EQ(logotipos(listagem.Documento()), std::vector<QSize>{QSize(4, 3)});
    // The tag goes from 0 to 1 with the loading, which is what keeps the second rendering from
    // reading the table again.
    EXPECT_EQ(listagem.QRImage1Tag, 1);
    grava(QSize(8, 6));
    // The table now holds 8 x 6, yet the same report still draws the 4 x 3 image it already has.
    EXPECT_EQ(logotipos(listagem.Documento()), std::vector<QSize>{QSize(4, 3)});

    TF_Listagem5 semLogo;
    // Hidden before the report is created, so the image is neither loaded nor drawn and the tag
    // stays at 0.
    semLogo.QRImage1->setVisible(false);
    semLogo.CriaRelatorio(TF_Listagem5::TDBGrid{&grade});
    EXPECT_TRUE(logotipos(semLogo.Documento()).empty());
    EXPECT_EQ(semLogo.QRImage1Tag, 0);
}

// The browse window's print command: the listing of its grid, titled "Listagem " and the
// window's caption, shown in the preview and freed afterwards.
TEST_F(ListingTest, BrowseWindowPreviewsTheListingOfItsGrid)
{
    std::unique_ptr<TF_EntryGrid5> janela(erp::ui::create<TF_EntryGrid5>(nullptr));
    janela->setCaption(QStringLiteral("Clientes"));
    // The window's own table gets the fixture's statement, so the same first record can be looked
    // for in the preview.
    janela->MainTable->setSql(Q->sql());
    janela->MainTable->open();
    auto *grade = new Grid(janela.get(), Grid::Kind::TableView);
    grade->addColumn(QStringLiteral("CODIGO"), QStringLiteral("Código"), 60);
    grade->addColumn(QStringLiteral("NOME"), QStringLiteral("Nome"), 700);
    grade->addColumn(QStringLiteral("LIMITE"), QStringLiteral("Limite"), 500);
    grade->setDataSet(janela->MainTable);

    // cxGridTV is not set yet, so the command must end without opening a preview.
    janela->B_PrintClick();
    EXPECT_TRUE(dialogs.modalRuns().isEmpty()) << "printed without a grid named for printing";

    janela->cxGridTV = grade;
    // Copies of what the preview showed. They are taken while it is open, because the print
    // command frees both the preview and the listing before the checks below run.
    struct Visto
    {
        QStringList textos;
        QPageLayout::Orientation orientacao = QPageLayout::Portrait;
        bool listagem = false;
        int paginas = 0;
    } visto;
    dialogs.onModal(QStringLiteral("F_Preview"), [&](QWidget *) {
        visto.listagem = F_Listagem5 != nullptr;
        // A reference into the preview, valid only inside this handler.
        const Document &documento = F_Preview->ppViewer1->document();
        visto.textos = documento.texts(0);
        visto.orientacao = documento.orientation();
        visto.paginas = documento.pageCount();
        return Result::Cancel;
    });
    // Through the button this time, so a failure would be collected in errors instead of leaving
    // the call.
    janela->B_Print->click();

    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs.modalRuns(), QStringList{QStringLiteral("F_Preview")});
    EXPECT_TRUE(visto.listagem);
    // Both globals are null again once the command returns; the handler saw them set.
    EXPECT_EQ(F_Listagem5, nullptr);
    EXPECT_EQ(F_Preview, nullptr);
    EXPECT_TRUE(visto.textos.contains(QStringLiteral("Listagem Clientes")));
    EXPECT_TRUE(visto.textos.contains(QStringLiteral("Açougue Coração 1")));
    // 60 + 10 + 700 runs past portrait; the limit still runs past landscape and is left out.
    EXPECT_EQ(visto.orientacao, QPageLayout::Landscape);
    // Its left edge would be 1 + 60 + 10 + 700 + 10 = 781 and its right edge 1281.
    EXPECT_FALSE(visto.textos.contains(QStringLiteral("Limite")));
    EXPECT_GE(visto.paginas, 2);
}

} // namespace
