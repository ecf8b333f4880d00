/*
 * Builds a printable listing from the columns of a grid and previews it. VisualizaListagem creates
 * the report, picks the CriaRelatorio overload from the grid's kind, sets the title and opens the
 * preview. Each public overload passes its wrapped grid and a GridKind to the private
 * CriaRelatorio, which copies the column data, has layoutListing work out positions and
 * orientation, and fills the header and detail bands that the constructor prepared.
 */
#include "forms/U_Listagem5.h"

#include "db/Query.h"
#include "report/QueryRowSource.h"
#include "ui/Grid.h"

#include <QApplication>

#include <memory>

using namespace erp::report;

TF_Listagem5 *F_Listagem5 = nullptr;

TF_Listagem5::TF_Listagem5(QObject *owner)
    : TF_Relatorio_Default5(owner)
{
    setObjectName(QStringLiteral("F_Listagem5"));
    QRBand2->setHeight(66);
    QRLabel1->setTop(30);
    QRImage1->setHeight(61);
    QRShape2->setVisible(false);
    ShapeRodape->setVisible(false);

    // Both pointers refer to bands reached through QuickRep1; the private CriaRelatorio fills them
    // later.
    ColumnHeaderBand1 = &QuickRep1.columnHeader();
    ColumnHeaderBand1->setHeight(20);
    ColumnHeaderBand1->setBackground(QColor(0xc0, 0xc0, 0xc0));
    DetailBand1 = &QuickRep1.detail();
    DetailBand1->setHeight(17);
    DetailBand1->setBackground(Qt::white);
}

TF_Listagem5::~TF_Listagem5() = default;

void TF_Listagem5::CriaRelatorio(const TDBGrid &Grid)
{
    CriaRelatorio(Grid.Grid, GridKind::DbGrid);
}

void TF_Listagem5::CriaRelatorio(const TcxGridDBTableView &cxGridTV)
{
    CriaRelatorio(cxGridTV.View, GridKind::TableView);
}

void TF_Listagem5::CriaRelatorio(const TcxGridDBBandedTableView &cxGridBDTV)
{
    CriaRelatorio(cxGridBDTV.View, GridKind::BandedTableView);
}

void TF_Listagem5::CriaRelatorio(erp::ui::Grid *grade, GridKind tipo)
{
    DataSet = grade ? grade->dataSet() : nullptr;
    // Without a grid or a data set it returns before touching Layout or the bands, so no column is
    // added.
    if (!DataSet)
        return;
    std::vector<GridColumnInfo> colunas;
    for (const erp::ui::GridColumn *coluna : grade->columns()) {
        GridColumnInfo info;
        info.caption = coluna->caption();
        info.fieldName = coluna->fieldName();
        info.width = coluna->designWidth();
        info.visible = coluna->isVisible();
        const erp::db::Field *campo = coluna->field();
        // A column with no bound field still goes to the layout, typed as Other.
        info.type = campo ? columnTypeOf(campo->dataType()) : ColumnType::Other;
        colunas.push_back(info);
    }
    PageSetup &pagina = QuickRep1.page();
    Layout = layoutListing(tipo,
                           colunas,
                           pagina.bandWidth(QPageLayout::Portrait),
                           pagina.bandWidth(QPageLayout::Landscape));
    // Once the page is turned this test is false, so a later call does not shift the footer a
    // second time.
    if (Layout.landscape && pagina.orientation() == QPageLayout::Portrait) {
        pagina.setOrientation(QPageLayout::Landscape);
        for (Element *rodape :
             std::initializer_list<Element *>{QRLabel5, QRSysData1, QRLabel6, QRSysData2})
            rodape->setLeft(rodape->left() + Layout.footerShift);
    }
    addListingColumns(Layout, *ColumnHeaderBand1, *DetailBand1);
}

void VisualizaListagem(erp::ui::Grid &Grid, const QString &Titulo)
{
    std::unique_ptr<TF_Listagem5> listagem(new TF_Listagem5(qApp));
    F_Listagem5 = listagem.get();
    // Declared after listagem, so it is destroyed first: the global is null before the report is
    // deleted, also when an exception leaves the function.
    struct Libera
    {
        ~Libera() { F_Listagem5 = nullptr; }
    } libera;
    switch (Grid.kind()) {
    case erp::ui::Grid::Kind::DbGrid:
        listagem->CriaRelatorio(TF_Listagem5::TDBGrid{&Grid});
        break;
    case erp::ui::Grid::Kind::TableView:
        listagem->CriaRelatorio(TF_Listagem5::TcxGridDBTableView{&Grid});
        break;
    case erp::ui::Grid::Kind::BandedTableView:
        listagem->CriaRelatorio(TF_Listagem5::TcxGridDBBandedTableView{&Grid});
        break;
    }
    listagem->QRLabel1->setText(Titulo);
    listagem->Preview();
}
