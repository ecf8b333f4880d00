/*
 * Shows and edits the one list of default products kept in nuvra_ven.liberacao_preco_produto.
 * Q_ProdutosPadrao feeds a read-only grid, so the list changes only through the two side buttons.
 * Each button runs its own short-lived query straight against the table, then closes and reopens
 * Q_ProdutosPadrao so that the grid shows what the database now holds. Showing the window reloads
 * the list in the same way.
 */
#include "price_release/U_LiberacaoPrecoProdutoPadrao.h"

#include "core/Value.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/U_PesquisaGlobal5.h"
#include "frame/U_Datamodule_Library.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

using erp::Value;
using erp::db::Query;

TF_LiberacaoPrecoProdutoPadrao::TF_LiberacaoPrecoProdutoPadrao(QObject *owner)
    : TF_Single_Form5(owner)
{
    setName(QStringLiteral("F_LiberacaoPrecoProdutoPadrao"));
    setCaption(QStringLiteral("Produtos Padrão"));
    resize(520, 420);

    Q_ProdutosPadrao = new Query(&DataBase(), this);
    Q_ProdutosPadrao->setObjectName(QStringLiteral("Q_ProdutosPadrao"));
    // ORDEM sorts the codes as numbers, so 9 comes before 10, where text order would put 10 first.
    // NULLIF turns an empty result into null because casting an empty string to numeric would
    // fail; such rows sort last, and the code itself breaks ties. SEQUENCIAL_PRODUTO has no grid
    // column but must stay in the select, since B_ExcluiClick reads it to know which row to
    // delete.
    Q_ProdutosPadrao->setSqlText(QStringLiteral(R"(
SELECT L.SEQUENCIAL_PRODUTO, P.CODIGO_PRODUTO, P.DESCRICAO,
       CAST(NULLIF(SUBSTR(NUVRA.SO_NUMERO(P.CODIGO_PRODUTO::text), 1, 50), '') AS numeric) AS ORDEM
  FROM NUVRA_VEN.LIBERACAO_PRECO_PRODUTO L
  JOIN NUVRA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
 ORDER BY ORDEM, P.CODIGO_PRODUTO)")
                                     .trimmed());

    auto *corpo = new QWidget(this);
    auto *linha = new QHBoxLayout(corpo);
    linha->setContentsMargins(0, 0, 0, 0);
    cxGridProdutos = new erp::ui::Grid(corpo, erp::ui::Grid::Kind::TableView);
    cxGridProdutos->setObjectName(QStringLiteral("cxGridProdutos"));
    cxGridProdutos->setReadOnly(true);
    cxGridProdutos->setDataSet(Q_ProdutosPadrao);
    cxGridProdutos->addColumn(QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("Produto"), 90);
    cxGridProdutos->addColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 320);
    linha->addWidget(cxGridProdutos, 1);
    PanelBotoes = new QFrame(corpo);
    PanelBotoes->setObjectName(QStringLiteral("PanelBotoes"));
    auto *lateral = new QVBoxLayout(PanelBotoes);
    lateral->setContentsMargins(2, 2, 2, 2);
    lateral->addStretch(1);
    B_Adiciona = new erp::forms::SpeedButton(PanelBotoes,
                                             QStringLiteral("B_Adiciona"),
                                             QStringLiteral("Adiciona"),
                                             QStringLiteral("Adiciona um produto"));
    B_Exclui = new erp::forms::SpeedButton(PanelBotoes,
                                           QStringLiteral("B_Exclui"),
                                           QStringLiteral("Exclui"),
                                           QStringLiteral("Exclui o produto"));
    for (erp::forms::SpeedButton *b : {B_Adiciona, B_Exclui})
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    linha->addWidget(PanelBotoes);
    Cliente->addWidget(corpo, 1);

    onShow = [this] { FormShow(); };
    B_Adiciona->OnClick = [this] { B_AdicionaClick(); };
    B_Exclui->OnClick = [this] { B_ExcluiClick(); };
}

void TF_LiberacaoPrecoProdutoPadrao::FormShow()
{
    // The base handler runs first; the close before the open makes a window shown a second time
    // read the table again rather than keep its earlier rows.
    TF_Single_Form5::FormShow();
    Q_ProdutosPadrao->close();
    Q_ProdutosPadrao->open();
}

void TF_LiberacaoPrecoProdutoPadrao::B_AdicionaClick()
{
    if (!F_PesquisaGlobal5)
        return;
    // The search offers just the products not yet in the list, and a null result means that
    // nothing was chosen, so nothing is written.
    const Value codigo = F_PesquisaGlobal5->Open(QStringLiteral(R"(
SELECT P.CODIGO_PRODUTO AS "Código", P.DESCRICAO AS "Descrição"
  FROM NUVRA_VEN.PRODUTO P
 WHERE NOT EXISTS (SELECT 1 FROM NUVRA_VEN.LIBERACAO_PRECO_PRODUTO L
                    WHERE L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO))")
                                                     .trimmed(),
                                                 1,
                                                 2,
                                                 1,
                                                 pgWordSearch);
    if (codigo.isNull())
        return;
    // A product another user listed meanwhile stays listed once.
    Query insere(&DataBase());
    // The search returns the product's code while the list stores SEQUENCIAL_PRODUTO, so the
    // insert looks the product up by code; a code that matches no product inserts nothing. ON
    // CONFLICT needs a unique constraint or index on sequencial_produto, without which PostgreSQL
    // rejects the statement. A skipped duplicate still uses up a sequence number, so gaps in the
    // ids are normal.
    insere.setSqlText(QStringLiteral(R"(
INSERT INTO nuvra_ven.liberacao_preco_produto(id_liberacao_preco_produto, sequencial_produto)
SELECT nextval('nuvra_ven.sq_liberacao_preco_produto'), P.SEQUENCIAL_PRODUTO
  FROM NUVRA_VEN.PRODUTO P
 WHERE P.CODIGO_PRODUTO = :CODIGO_PRODUTO
ON CONFLICT (sequencial_produto) DO NOTHING)"));
    insere.setParam(QStringLiteral("CODIGO_PRODUTO"), codigo);
    insere.execSql();
    Q_ProdutosPadrao->close();
    Q_ProdutosPadrao->open();
}

void TF_LiberacaoPrecoProdutoPadrao::B_ExcluiClick()
{
    if (erp::ui::messageDlg(QStringLiteral("Deseja excluir registro?"),
                            erp::ui::Icon::Confirmation,
                            {erp::ui::Result::Yes, erp::ui::Result::No})
        != erp::ui::Result::Yes)
        return;
    Query exclui(&DataBase());
    exclui.setSqlText(QStringLiteral("DELETE FROM nuvra_ven.liberacao_preco_produto "
                                     "WHERE sequencial_produto = :SEQUENCIAL_PRODUTO"));
    // With the list closed or empty the parameter is null, and a comparison with null matches no
    // row, so the delete then removes nothing.
    exclui.setParam(QStringLiteral("SEQUENCIAL_PRODUTO"),
                    Q_ProdutosPadrao->isActive() && !Q_ProdutosPadrao->isEmpty()
                        ? Q_ProdutosPadrao->fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).value()
                        : Value());
    exclui.execSql();
    Q_ProdutosPadrao->close();
    Q_ProdutosPadrao->open();
}
