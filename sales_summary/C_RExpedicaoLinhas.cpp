/*
 * Builds a window that lists lines by code, description and abbreviation in a grid where several
 * rows can be selected at once.
 */
#include "C_RExpedicaoLinhas.h"

#include "U_Datamodule_Library.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "ui/Grid.h"

#include <QVBoxLayout>

TCF_RExpedicaoLinhas::TCF_RExpedicaoLinhas(QObject *owner)
    : TF_Single_Form5(owner)
{
    setName(QStringLiteral("CF_RExpedicaoLinhas"));
    SpeedButton1 = new erp::forms::SpeedButton(ToolBar1,
                                               QStringLiteral("SpeedButton1"),
                                               QStringLiteral("Selecionar &Tudo"),
                                               QString());
    SpeedButton2 = new erp::forms::SpeedButton(ToolBar1,
                                               QStringLiteral("SpeedButton2"),
                                               QStringLiteral("&Ok"),
                                               QString());
    // The two buttons above were added after B_Sair, so it is moved to keep it last on the bar.
    erp::forms::MoveParaFimDaBarra(B_Sair);

    Q_Linha = new erp::db::Query(&DataBase(), this);
    Q_Linha->setObjectName(QStringLiteral("Q_Linha"));
    // The marker comments mean nothing to the database; the first one stands where a WHERE clause
    // is valid, between FROM and ORDER BY.
    Q_Linha->setSql({QStringLiteral("SELECT codigo_linha, descricao, sigla FROM nuvra_ven.linha"),
                     QStringLiteral("/* Clausula WHERE */"),
                     QStringLiteral("/* Clausula ORDER BY */"),
                     QStringLiteral("ORDER BY descricao")});

    DBGrid1 = new erp::ui::Grid(this, erp::ui::Grid::Kind::DbGrid);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Each click toggles a whole row without Ctrl, and the other selected rows stay selected.
    DBGrid1->setSelectionMode(QAbstractItemView::MultiSelection);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->addColumn(QStringLiteral("CODIGO_LINHA"), QStringLiteral("Código Linha"), 90);
    DBGrid1->addColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 260);
    DBGrid1->addColumn(QStringLiteral("SIGLA"), QStringLiteral("Sigla"), 70);
    // The query is not opened here, so the grid has no rows until Q_Linha is.
    DBGrid1->setDataSet(Q_Linha);
    Cliente->addWidget(DBGrid1, 1);
    resize(480, 420);
}
