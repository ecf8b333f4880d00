/*
 * Runs a sheet in which price releases are entered product by product under one shared header of
 * customer, agent, price table, condition, company and period. Leaving a header edit turns its
 * typed code into a database key, kept in the v_ fields, and reloads the grid through
 * b_executeClick when the key changes. A row takes a copy of the header when it starts being
 * edited, and Q_ProdutosBeforePost checks it and writes it to the database under that copy. Keys
 * at 0 mean "not resolved", and without customer, agent and table the grid stays disabled.
 * Refusals show a message and then call erp::abort, which ends the whole running action.
 */
#include "price_release/U_LiberacaoPrecoProduto.h"

#include "price_release/LiberacaoPrecoCalculo.h"
#include "price_release/LiberacaoPrecoSql.h"
#include "price_release/U_LiberacaoPrecoProdutoPadrao.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/NumEdit.h"
#include "forms/U_PesquisaGlobal5.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using erp::Value;
using erp::db::DataSetState;
using erp::db::Query;
using erp::ui::Icon;
using erp::ui::Result;

namespace {

// The literals of this form hold accented Portuguese and SQL text, so they are decoded as UTF-8
// whatever the system's code page is.
QString S(const char *texto)
{
    return QString::fromUtf8(texto);
}

// Shows the message and returns: it stops nothing by itself, so a caller that refuses the input
// has to call erp::abort after it.
void erro(const QString &texto)
{
    erp::ui::messageDlg(texto, Icon::Error, {Result::Ok});
}

void aviso(const QString &texto)
{
    erp::ui::messageDlg(texto, Icon::Warning, {Result::Ok});
}

// The query belongs to dono and is destroyed with it, which is why the member queries need no
// delete. Queries used inside one method are built on the stack without an owner instead.
Query *consulta(QObject *dono, const char *nome, const QString &texto)
{
    auto *q = new Query(&DataBase(), dono);
    q->setObjectName(QString::fromUtf8(nome));
    q->setSqlText(texto);
    return q;
}

QToolButton *botaoPesquisa(QWidget *pai, const char *nome, const char *dica)
{
    auto *b = new QToolButton(pai);
    b->setObjectName(QString::fromUtf8(nome));
    b->setText(QStringLiteral("..."));
    b->setToolTip(QString::fromUtf8(dica));
    // Without a focus policy the click does not take the focus from the edit beside the button, so
    // the edit's exit handler does not run before the search opens.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel *nome(QWidget *pai, const char *objeto)
{
    // The dash is what the exit handlers put back when a code names nothing, so the header starts
    // in the same state as after a failed lookup.
    auto *l = new QLabel(QStringLiteral("-"), pai);
    l->setObjectName(QString::fromUtf8(objeto));
    l->setMinimumWidth(220);
    return l;
}

// A row in one of these two states holds input that is not yet posted; closing the query then
// would lose it.
bool editando(const Query &q)
{
    return q.state() == DataSetState::Edit || q.state() == DataSetState::Insert;
}

/// The entity's key of a typed entity code, null when none.
Value idEntidade(double codigo)
{
    // 0 stands for "no code", so it gives null without a database lookup and the callers clear
    // their key and label.
    if (codigo == 0)
        return {};
    return BuscaValorChave(QStringLiteral("NUVRA_VEN.ENTIDADE"),
                           QStringLiteral("ID_ENTIDADE"),
                           QStringLiteral("CODIGO_ENTIDADE"),
                           QString(),
                           Value(codigo));
}

// A null key gives an empty text without a lookup, so the result can go straight into a label.
QString fantasia(const Value &id)
{
    return id.isNull() ? QString()
                       : BuscaValorChave(QStringLiteral("NUVRA_VEN.ENTIDADE"),
                                         QStringLiteral("FANTASIA"),
                                         QStringLiteral("ID_ENTIDADE"),
                                         QString(),
                                         id)
                             .toString();
}

// A row without a product has nothing to save.
bool semProduto(Query &q)
{
    // Both values are needed: the code is what the user typed, while SEQUENCIAL_PRODUTO is the key
    // the row is saved and deleted by, and it is filled in by CarregaDadosProduto once the product
    // is found.
    return q.fieldByName(QStringLiteral("CODIGO_PRODUTO")).isNull()
           || q.fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).isNull();
}

} // namespace

// Builds the controls first and connects the handlers last. No query is opened here: the first
// load waits for FormShow, when the current company and the server's date are read, and by then
// the handlers of Q_Produtos are in place.
TF_LiberacaoPrecoProduto::TF_LiberacaoPrecoProduto(QObject *owner)
    : TF_Single_Form5(owner)
{
    setName(QStringLiteral("F_LiberacaoPrecoProduto"));
    setCaption(S("Planilha de Liberação"));
    resize(1040, 560);

    // Lists the companies the database permits to the user, plus a row with code 0 for "<Todas>".
    // The code is padded to two digits, so company 3 shows as "(03) " followed by its name.
    // FormShow relies on the column order: 0 is the code, 1 the text.
    QEmpresa = consulta(this, "QEmpresa", S(R"(
SELECT 0 AS CODIGO_EMPRESA, '<Todas>' AS RAZAO_SOCIAL
UNION ALL
SELECT E.CODIGO_EMPRESA, '(' || to_char(E.CODIGO_EMPRESA, 'FM09') || ') ' || E.RAZAO_SOCIAL
  FROM NUVRA_FIS.EMPRESA E
 WHERE NUVRA.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1
 ORDER BY 2)"));
    Q_Produtos = consulta(this, "Q_Produtos", liberacao_preco::TextoProdutosPlanilha());
    // A posted row stays in the query's cache and nothing in this form applies that cache. The
    // database is written by the separate statement in Q_ProdutosBeforePost, so removing that
    // handler would leave edits on the screen alone.
    Q_Produtos->setCachedUpdates(true);
    // Holds the company's switch read by liberarAcordo. b_executeClick reopens it for the chosen
    // company before it opens the products.
    Q_Parametros = consulta(this,
                            "Q_Parametros",
                            S(R"(SELECT /*PRG #6575*/ LIBERAR_PRECO_ACORDO_QTDE_NEG
  FROM NUVRA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA)"));
    // Handed to PermiteForaFaixa in Q_ProdutosBeforePost, when DecideFaixa asks whether this user
    // may go beyond the price bands.
    Q_PermissaoUsuario = consulta(this,
                                  "Q_PermissaoUsuario",
                                  liberacao_preco::TextoPermissaoUsuario());

    // Header
    auto *cabecalho = new QFrame(this);
    cabecalho->setObjectName(QStringLiteral("PanelCabecalho"));
    auto *g = new QGridLayout(cabecalho);
    g->setContentsMargins(6, 4, 6, 4);
    int linha = 0;
    auto rotulo = [&](const char *texto) { return new QLabel(S(texto), cabecalho); };
    dblEmpresa = new QComboBox(cabecalho);
    dblEmpresa->setObjectName(QStringLiteral("dblEmpresa"));
    dblEmpresa->setMinimumWidth(300);
    g->addWidget(rotulo("Empresa"), linha, 0);
    g->addWidget(dblEmpresa, linha++, 1, 1, 3);
    // Customer and agent are entered as whole numbers, so decimals and the thousands separator are
    // off: code 1234 is shown without a mark in it.
    auto numero = [&](const char *objeto) {
        auto *e = new TNumEdit(cabecalho);
        e->setObjectName(S(objeto));
        e->setDecimals(0);
        e->setShowSeparator(false);
        e->setFixedWidth(100);
        return e;
    };
    // Table number, condition code and dates are kept as plain text and are interpreted when they
    // are read: by the exit handlers for the codes, by dia for the dates.
    auto texto = [&](const char *objeto) {
        auto *e = new QLineEdit(cabecalho);
        e->setObjectName(S(objeto));
        e->setFixedWidth(100);
        return e;
    };
    NumEdit2 = numero("NumEdit2");
    SpeedButton8 = botaoPesquisa(cabecalho, "SpeedButton8", "Pesquisa Clientes");
    lblCliente = nome(cabecalho, "lblCliente");
    NumEdit1 = numero("NumEdit1");
    SpeedButton2 = botaoPesquisa(cabecalho, "SpeedButton2", "Pesquisa Representantes");
    lblRepresentante = nome(cabecalho, "lblRepresentante");
    NumEdit3 = texto("NumEdit3");
    SpeedButton3 = botaoPesquisa(cabecalho, "SpeedButton3", "Pesquisa Tabela de Preços");
    lblTabela = nome(cabecalho, "lblTabela");
    NumEdit4 = texto("NumEdit4");
    SpeedButton4 = botaoPesquisa(cabecalho, "SpeedButton4", "Pesquisa Condições de Pagamento");
    lblCondicao = nome(cabecalho, "lblCondicao");
    // Lays out the four lookup lines the same way: title, edit, search button, name. The row
    // counter moves on at the last cell, so the four widgets of one line share a row.
    for (auto [titulo, edit, botao, rot] :
         {std::tuple<const char *, QLineEdit *, QToolButton *, QLabel *>{"Cliente",
                                                                         NumEdit2,
                                                                         SpeedButton8,
                                                                         lblCliente},
          {"Representante", NumEdit1, SpeedButton2, lblRepresentante},
          {"Tabela de Preço", NumEdit3, SpeedButton3, lblTabela},
          {"Condição", NumEdit4, SpeedButton4, lblCondicao}}) {
        g->addWidget(rotulo(titulo), linha, 0);
        g->addWidget(edit, linha, 1);
        g->addWidget(botao, linha, 2);
        g->addWidget(rot, linha++, 3);
    }
    CheckBox1 = new QCheckBox(QStringLiteral("Rede"), cabecalho);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    g->addWidget(CheckBox1, linha++, 1);
    AdrockDateTimeEdit1 = texto("AdrockDateTimeEdit1");
    AdrockDateTimeEdit2 = texto("AdrockDateTimeEdit2");
    auto *datas = new QHBoxLayout();
    datas->addWidget(AdrockDateTimeEdit1);
    datas->addWidget(new QLabel(QStringLiteral("a"), cabecalho));
    datas->addWidget(AdrockDateTimeEdit2);
    datas->addStretch(1);
    g->addWidget(rotulo("Período"), linha, 0);
    g->addLayout(datas, linha++, 1, 1, 3);
    g->setColumnStretch(4, 1);
    Cliente->addWidget(cabecalho);
    b_execute = new erp::forms::SpeedButton(ToolBar1,
                                            QStringLiteral("b_execute"),
                                            QStringLiteral("Execute"),
                                            QStringLiteral("Execute (F9)"));
    // b_execute has just been added behind the exit button that the base form put on the bar, so
    // the exit button is moved back to the end.
    erp::forms::MoveParaFimDaBarra(B_Sair);

    // Grid and side bar
    auto *corpo = new QWidget(this);
    auto *h = new QHBoxLayout(corpo);
    h->setContentsMargins(0, 0, 0, 0);
    DTVProduto = new erp::ui::Grid(corpo, erp::ui::Grid::Kind::TableView);
    DTVProduto->setObjectName(QStringLiteral("DTVProduto"));
    DTVProduto->setDataSet(Q_Produtos);
    // The column's object name is the grid's name followed by the field, for example
    // DTVProdutoCOMISSAO. The editing mode given here is a starting value: Q_ProdutosAfterOpen
    // sets it again for the editable columns at each load.
    auto coluna = [&](const char *campo, const char *titulo, int largura, bool editavel) {
        erp::ui::GridColumn *c = DTVProduto->addColumn(S(campo),
                                                       S(titulo),
                                                       largura,
                                                       S("DTVProduto") + S(campo));
        c->setEditing(editavel ? erp::ui::ColumnEditing::Editable
                               : erp::ui::ColumnEditing::ReadOnly);
        return c;
    };
    // This column has to stay the first one, because FormKeyUp goes back to column index 0 to
    // start the next product.
    coluna("CODIGO_PRODUTO", "Código", 110, true)->setButton(true);
    DTVProduto->setNewItemRowText(QStringLiteral("Clique aqui para incluir um novo registro"));
    coluna("DESCRICAO", "Descrição", 210, false);
    coluna("PESO_MINIMO_LIBERACAO", "Peso Mínimo", 100, true)
        ->setDisplayFormat(QStringLiteral("###,##0.000"));
    coluna("PRECO_ANTERIOR", "Preço Tabela", 100, false);
    coluna("PRECO_LIBERADO", "Preço Liberado", 110, true);
    // Checked and unchecked are stored as 1 and 0, the same numbers Q_ProdutosAfterInsert puts in
    // a new row and the save statement receives.
    coluna("VENDA_LIBERADA", "Forçar Venda Liberada", 165, true)->setCheckBox(Value(1), Value(0));
    coluna("ALTERA_COMISSAO", "", 30, true)->setCheckBox(Value(1), Value(0));
    coluna("COMISSAO", "Comissão", 80, true);
    h->addWidget(DTVProduto, 1);
    PanelBotoes = new QFrame(corpo);
    PanelBotoes->setObjectName(QStringLiteral("PanelBotoes"));
    auto *lateral = new QVBoxLayout(PanelBotoes);
    lateral->setContentsMargins(2, 2, 2, 2);
    lateral->addStretch(1);
    B_Adiciona = new erp::forms::SpeedButton(PanelBotoes,
                                             QStringLiteral("B_Adiciona"),
                                             QStringLiteral("Adiciona"),
                                             QStringLiteral("Incluir"));
    B_Exclui = new erp::forms::SpeedButton(PanelBotoes,
                                           QStringLiteral("B_Exclui"),
                                           QStringLiteral("Exclui"),
                                           QStringLiteral("Excluir"));
    b_produtos = new erp::forms::SpeedButton(PanelBotoes,
                                             QStringLiteral("b_produtos"),
                                             S("Produtos Padrão"),
                                             S("Produtos Padrão"));
    for (erp::forms::SpeedButton *b : {B_Adiciona, B_Exclui, b_produtos})
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    h->addWidget(PanelBotoes);
    Cliente->addWidget(corpo, 1);
    lblPainel = new QLabel(this);
    lblPainel->setObjectName(QStringLiteral("lblPainel"));
    Cliente->addWidget(lblPainel);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Incluir1 = new erp::forms::MenuItem(PopupMenu1,
                                        QStringLiteral("Incluir1"),
                                        QStringLiteral("&Incluir"),
                                        QKeySequence(Qt::CTRL | Qt::Key_Insert));
    Excluir1 = new erp::forms::MenuItem(PopupMenu1,
                                        QStringLiteral("Excluir1"),
                                        QStringLiteral("&Excluir"),
                                        QKeySequence(Qt::CTRL | Qt::Key_Delete));
    PopupMenu1->addSeparator();
    ProdutosPadrao1 = new erp::forms::MenuItem(PopupMenu1,
                                               QStringLiteral("ProdutosPadrao1"),
                                               S("&Produtos Padrão"));
    // Adding the menu's actions to the window makes Ctrl+Insert and Ctrl+Delete work while the
    // context menu is closed.
    addActions(PopupMenu1->actions());
    DTVProduto->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DTVProduto, &QWidget::customContextMenuRequested, PopupMenu1, [this](const QPoint &at) {
        // A scroll area reports the position of a context menu request relative to its viewport,
        // so the viewport and not the grid itself has to map it to the screen.
        PopupMenu1->popup(DTVProduto->viewport()->mapToGlobal(at));
    });
    // "Execute" (F9) is the window's own entry, outside the grid's menu.
    auto *menuExecuta = new QMenu(this);
    menuExecuta->setObjectName(QStringLiteral("MainMenu1"));
    Execute1 = new erp::forms::MenuItem(menuExecuta,
                                        QStringLiteral("Execute1"),
                                        QStringLiteral("Execute"),
                                        QKeySequence(Qt::Key_F9));
    addAction(Execute1);

    onShow = [this] { FormShow(); };
    // The key is passed by reference: FormKeyUp sets it to 0 to mark it as used up.
    onKeyDown = [this](int &key, Qt::KeyboardModifiers) { FormKeyUp(key); };
    erp::ui::bind(SpeedButton8, &QToolButton::clicked, this, [this] { SpeedButton8Click(); });
    erp::ui::bind(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    erp::ui::bind(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    erp::ui::bind(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    erp::ui::bind(DTVProduto, &erp::ui::Grid::dblClick, this, [this] { SpeedButton8Click(); });
    // The grid's "new record" row can be clicked whatever the state of the add button, so the
    // button's state is checked here to keep both ways in under the same rule.
    DTVProduto->onNewItemRow = [this] {
        if (B_Adiciona->isEnabled())
            B_AdicionaClick();
    };
    DTVProduto->onButtonClick = [this](erp::ui::GridColumn *c) {
        if (c->fieldName() == QStringLiteral("CODIGO_PRODUTO"))
            DTVProdutoCODIGO_PRODUTOPropertiesButtonClick();
    };
    // The first date has no exit handler: a new period is loaded when the second date is left, or
    // by Execute.
    setExitHandler(NumEdit2, [this] { NumEdit2Exit(); });
    setExitHandler(NumEdit1, [this] { NumEdit1Exit(); });
    setExitHandler(NumEdit3, [this] { NumEdit3Exit(); });
    setExitHandler(NumEdit4, [this] { NumEdit4Exit(); });
    setExitHandler(AdrockDateTimeEdit2, [this] { AdrockDateTimeEdit2Exit(); });
    erp::ui::bind(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    erp::ui::bind(dblEmpresa, &QComboBox::activated, this, [this] { dblEmpresaClick(); });
    b_execute->OnClick = [this] { b_executeClick(); };
    Execute1->OnClick = [this] { b_executeClick(); };
    B_Adiciona->OnClick = [this] { B_AdicionaClick(); };
    Incluir1->OnClick = [this] { B_AdicionaClick(); };
    B_Exclui->OnClick = [this] { B_ExcluiClick(); };
    Excluir1->OnClick = [this] { B_ExcluiClick(); };
    b_produtos->OnClick = [this] { b_produtosClick(); };
    ProdutosPadrao1->OnClick = [this] { b_produtosClick(); };
    B_Sair->OnClick = [this] { B_SairClick(); };
    // Runs at each load, so the enabled buttons and the editable columns follow the header that
    // was just loaded.
    Q_Produtos->afterOpen = [this](Query &) { Q_ProdutosAfterOpen(); };
    // A row is saved under the header it is typed under, whatever the header shows when the row
    // is posted (a header's exit posts it only after changing its keys).
    Q_Produtos->afterInsert = [this](Query &) {
        m_cabecalhoDaLinha = cabecalhoAtual();
        Q_ProdutosAfterInsert();
    };
    // A row that is edited again takes the header shown at that moment, not the one it was first
    // entered under.
    Q_Produtos->afterEdit = [this](Query &) { m_cabecalhoDaLinha = cabecalhoAtual(); };
    Q_Produtos->beforePost = [this](Query &) { Q_ProdutosBeforePost(); };
    Q_Produtos->afterScroll = [this](Query &) { Q_ProdutosAfterScroll(); };
    // Two columns are checked as soon as their cell is left, because their value brings other
    // values with it (product data, table price). The remaining columns wait for
    // Q_ProdutosBeforePost.
    DTVProduto->onValidate = [this](erp::ui::GridColumn *c, Value &v, QString &texto, bool &falha) {
        if (c->fieldName() == QStringLiteral("CODIGO_PRODUTO"))
            DTVProdutoCODIGO_PRODUTOPropertiesValidate(v, texto, falha);
        else if (c->fieldName() == QStringLiteral("PESO_MINIMO_LIBERACAO"))
            DTVProdutoPESO_MINIMOPropertiesValidate(v, texto, falha);
    };
    // The hint is shown while the cell cursor is in the VENDA_LIBERADA column and is emptied when
    // it moves to another one.
    connect(DTVProduto->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        erp::ui::GridColumn *c = DTVProduto->focusedColumn();
        lblPainel->setText(c && c->fieldName() == QStringLiteral("VENDA_LIBERADA") ? S(
                               "* Forçar Venda Liberada: A Venda para o produto ficará liberada "
                               "independentemente de estar bloqueada na tabela de preço")
                                                                                   : QString());
    });
}

// Gives 0 when no entry is selected, the same code as "<Todas>", so the form then behaves as
// read-only in Q_ProdutosAfterOpen.
Value TF_LiberacaoPrecoProduto::empresaCombo() const
{
    const QVariant v = dblEmpresa->currentData();
    return v.isValid() ? Value::fromVariant(v) : Value(0);
}

// The text has to match the format: an empty edit or "31/02/2024" gives an invalid QDate, and
// callers have to test isValid before they use it. Loading passes null for such a date, while
// saving refuses it.
QDate TF_LiberacaoPrecoProduto::dia(const QLineEdit *edit) const
{
    return QDate::fromString(edit->text().trimmed(), QStringLiteral("dd/MM/yyyy"));
}

// A closed query or a company without a parameter row counts as "not allowed", which keeps the
// quantity column locked.
bool TF_LiberacaoPrecoProduto::liberarAcordo() const
{
    return Q_Parametros->isActive() && !Q_Parametros->isEmpty()
           && Q_Parametros->fieldByName(QStringLiteral("LIBERAR_PRECO_ACORDO_QTDE_NEG")).asInteger()
                  == 1;
}

// Copies the header by value, so later changes of the edits do not reach a row in progress. The
// braces fill Cabecalho by position: a new or moved member has to be moved here too, as several
// are plain numbers and a swap could compile unnoticed.
TF_LiberacaoPrecoProduto::Cabecalho TF_LiberacaoPrecoProduto::cabecalhoAtual() const
{
    return {v_codigo_cliente,
            v_codigo_representante,
            v_sequencial_tabela_preco,
            v_sequencial_condicao_pagamento,
            v_codigo_empresa,
            dia(AdrockDateTimeEdit1),
            dia(AdrockDateTimeEdit2),
            CheckBox1->isChecked()};
}

// The payment condition is left out on purpose of the test: a table of type UN has none, and its
// key is then 0 in a complete header.
bool TF_LiberacaoPrecoProduto::cabecalhoCompleto() const
{
    return v_codigo_representante != 0 && v_codigo_cliente != 0 && v_sequencial_tabela_preco != 0;
}

void TF_LiberacaoPrecoProduto::FormShow()
{
    TF_Single_Form5::FormShow();
    // Set before the combo is filled, since the code below selects the entry that matches it.
    v_codigo_empresa = EmpresaAtual().toDouble();
    const QString hoje = erp::formatDateTime(QStringLiteral("dd/mm/yyyy"),
                                             QDateTime(DataServidor().date(), QTime()));
    // Both ends of the period start at the server's date, not the workstation's. The text has to
    // keep the day/month/year form that dia reads back.
    AdrockDateTimeEdit1->setText(hoje);
    AdrockDateTimeEdit2->setText(hoje);
    QEmpresa->close();
    QEmpresa->open();
    const QSignalBlocker bloqueio(dblEmpresa);
    dblEmpresa->clear();
    for (int r = 0; r < QEmpresa->recordCount(); ++r)
        dblEmpresa->addItem(QEmpresa->valueAt(r, 1).toString(), QEmpresa->valueAt(r, 0).toVariant());
    dblEmpresa->setCurrentIndex(dblEmpresa->findData(QVariant(qint64(v_codigo_empresa))));
    // findData compares variants and can miss a number stored with another type, so a second pass
    // compares the codes as doubles. If that finds nothing either, the combo has no selection and
    // empresaCombo gives 0.
    if (dblEmpresa->currentIndex() < 0)
        for (int i = 0; i < dblEmpresa->count(); ++i)
            if (Value::fromVariant(dblEmpresa->itemData(i)).toDouble() == v_codigo_empresa)
                dblEmpresa->setCurrentIndex(i);
    // QComboBox::activated fires on a choice by the user, not on setCurrentIndex, so the first
    // load has to be called here.
    b_executeClick();
    setActiveControl(dblEmpresa);
    lblPainel->clear();
}

// Called before the list is reloaded or the window is left. When Q_ProdutosBeforePost refuses the
// row, its abort passes through this method and stops the caller too, so the typed row is not
// thrown away by what would have followed.
void TF_LiberacaoPrecoProduto::gravaLinhaPendente()
{
    Query &q = *Q_Produtos;
    if (!q.isActive() || !editando(q))
        return;
    // A row without a product is only dropped, never holding anything up.
    if (semProduto(q))
        q.cancel();
    else
        q.post();
}

// The reload used by the whole form. The order matters: the pending row is saved first, because
// closing Q_Produtos would drop it; the parameters are opened next, because opening the products
// runs Q_ProdutosAfterOpen, which reads them through liberarAcordo.
void TF_LiberacaoPrecoProduto::b_executeClick()
{
    gravaLinhaPendente();
    Q_Parametros->close();
    Q_Parametros->setParam(QStringLiteral("CODIGO_EMPRESA"), empresaCombo());
    Q_Parametros->open();
    Q_Produtos->close();
    const QDate inicio = dia(AdrockDateTimeEdit1);
    const QDate fim = dia(AdrockDateTimeEdit2);
    Q_Produtos->setParam(QStringLiteral("EMPRESA"), empresaCombo());
    // An unreadable date goes as null, so the list can still be opened while the period is
    // incomplete.
    Q_Produtos->setParam(QStringLiteral("DATA_VENCIMENTO"),
                         inicio.isValid() ? Value(inicio) : Value());
    Q_Produtos->setParam(QStringLiteral("DATA_VENCIMENTO_FINAL"),
                         fim.isValid() ? Value(fim) : Value());
    // The keys are passed even while some are 0. The query is opened all the same, so that
    // Q_ProdutosAfterOpen can disable the grid and buttons for an incomplete header.
    Q_Produtos->setParam(QStringLiteral("REPRESENTANTE"), Value(v_codigo_representante));
    Q_Produtos->setParam(QStringLiteral("CLIENTE"), Value(v_codigo_cliente));
    Q_Produtos->setParam(QStringLiteral("TABELA_PRECO"), Value(v_sequencial_tabela_preco));
    Q_Produtos->setParam(QStringLiteral("CONDICAO_PAGAMENTO"),
                         Value(v_sequencial_condicao_pagamento));
    Q_Produtos->open();
}

// Applies a click on CheckBox1 to the quantity column at once, without a reload. It uses the
// parameters that b_executeClick last loaded for the company.
void TF_LiberacaoPrecoProduto::quantidadeSomenteLeitura()
{
    erp::ui::GridColumn *c = DTVProduto->columnByField(QStringLiteral("PESO_MINIMO_LIBERACAO"));
    c->setEditing(CheckBox1->isChecked() || !liberarAcordo() ? erp::ui::ColumnEditing::ReadOnly
                                                             : erp::ui::ColumnEditing::Editable);
}

void TF_LiberacaoPrecoProduto::Q_ProdutosAfterOpen()
{
    const bool completo = cabecalhoCompleto();
    // "<Todas>" only shows the default products: nothing is added, changed or deleted there.
    const bool todas = empresaCombo().toDouble() == 0;
    B_Adiciona->setEnabled(completo && !todas);
    Incluir1->setEnabled(B_Adiciona->isEnabled());
    // With an incomplete header there is no key to save a row under, so the grid is closed to
    // input as a whole.
    DTVProduto->setEnabled(completo);
    for (const char *campo :
         {"CODIGO_PRODUTO", "PRECO_LIBERADO", "VENDA_LIBERADA", "ALTERA_COMISSAO", "COMISSAO"})
        DTVProduto->columnByField(S(campo))->setEditing(todas ? erp::ui::ColumnEditing::ReadOnly
                                                              : erp::ui::ColumnEditing::Editable);
    // Called directly so that the delete button is set for this load even if opening the query
    // moved no cursor.
    Q_ProdutosAfterScroll();
    // Q_ProdutosAfterScroll treats an empty list like a row that is not a default product and
    // would leave the button on, so it is switched off after that call.
    if (Q_Produtos->isEmpty())
        B_Exclui->setEnabled(false);
    for (const char *campo : {"PRECO_ANTERIOR", "PRECO_LIBERADO", "COMISSAO"})
        Q_Produtos->fieldByName(S(campo)).setDisplayFormat(QStringLiteral(",0.00"));
    erp::ui::GridColumn *quantidade = DTVProduto->columnByField(
        QStringLiteral("PESO_MINIMO_LIBERACAO"));
    const bool variacao = v_variacao_unidade_vendida == 1;
    // "<Todas>" locks the quantity first of all. Otherwise a table with variacao opens it whatever
    // the check box says; without variacao it needs CheckBox1 unchecked and the company's switch
    // at 1. Example: variacao 0, box unchecked, switch 0 gives read-only.
    if (todas || (!variacao && (CheckBox1->isChecked() || !liberarAcordo())))
        quantidade->setEditing(erp::ui::ColumnEditing::ReadOnly);
    else
        quantidade->setEditing(erp::ui::ColumnEditing::Editable);
    // The same field serves two meanings: a planned quantity shown without decimals, or a minimum
    // weight with three. Caption and format are both set in either branch, because the previous
    // load may have left the other meaning.
    if (variacao) {
        quantidade->setCaption(QStringLiteral("Qtde Prevista"));
        Q_Produtos->fieldByName(QStringLiteral("PESO_MINIMO_LIBERACAO"))
            .setDisplayFormat(QStringLiteral(",0"));
    } else {
        quantidade->setCaption(S("Peso Mínimo"));
        Q_Produtos->fieldByName(QStringLiteral("PESO_MINIMO_LIBERACAO"))
            .setDisplayFormat(QStringLiteral(",0.000"));
    }
}

// Runs at each change of row. Rows with PADRAO 1 are the default products and cannot be deleted
// from the sheet; neither can a row under an incomplete header or under "<Todas>".
void TF_LiberacaoPrecoProduto::Q_ProdutosAfterScroll()
{
    const bool padrao = Q_Produtos->isActive() && !Q_Produtos->isEmpty()
                        && Q_Produtos->fieldByName(QStringLiteral("PADRAO")).asInteger() == 1;
    B_Exclui->setEnabled(cabecalhoCompleto() && !padrao && empresaCombo().toDouble() != 0);
    Excluir1->setEnabled(B_Exclui->isEnabled());
}

// A new row starts as a product of the user's own (PADRAO 0) with both check boxes clear, so the
// delete button and the save statement find a definite 0 instead of an empty field.
void TF_LiberacaoPrecoProduto::Q_ProdutosAfterInsert()
{
    Query &q = *Q_Produtos;
    q.fieldByName(QStringLiteral("PADRAO")).setValue(Value(0));
    q.fieldByName(QStringLiteral("ALTERA_COMISSAO")).setValue(Value(0));
    q.fieldByName(QStringLiteral("VENDA_LIBERADA")).setValue(Value(0));
}

void TF_LiberacaoPrecoProduto::CheckBox1Click()
{
    quantidadeSomenteLeitura();
}

void TF_LiberacaoPrecoProduto::dblEmpresaClick()
{
    b_executeClick();
}

void TF_LiberacaoPrecoProduto::AdrockDateTimeEdit2Exit()
{
    b_executeClick();
}

// Resolves the customer and then carries on to the other header keys: the customer gives the
// agent, the agent gives the table, and NumEdit3Exit gives the condition. Each step needs the key
// set by the one before it, so the calls cannot be reordered.
void TF_LiberacaoPrecoProduto::NumEdit2Exit()
{
    const double antes = v_codigo_cliente;
    // The guard runs on whichever way the method is left, abort included, and reloads if the key
    // ended up different. Example: customer 10 replaced by an inactive one ends at 0, and the grid
    // is reloaded and disabled. erp::ui::guard keeps a failing reload from throwing out of a
    // destructor, which would end the program.
    const auto recarrega = qScopeGuard([this, antes] {
        if (v_codigo_cliente != antes)
            erp::ui::guard([this] { b_executeClick(); });
    });
    // Cleared before the lookup, so that an early return or an abort does not leave the previous
    // customer's key under a new code.
    v_codigo_cliente = 0;
    const Value id = idEntidade(NumEdit2->Value());
    if (id.isNull()) {
        lblCliente->setText(QStringLiteral("-"));
        return;
    }
    const Value cliente = BuscaValorChave(QStringLiteral("NUVRA_FIN.CLIENTE"),
                                          QStringLiteral("CODIGO_CLIENTE"),
                                          QStringLiteral("ID_ENTIDADE"),
                                          QString(),
                                          id);
    // An entity can exist without being a customer; the key is then 0, and the agent query further
    // down finds no link for it and ends in its message.
    v_codigo_cliente = cliente.isNull() ? 0 : cliente.toDouble();
    lblCliente->setText(fantasia(id));
    if (EntidadeAtiva(id.toDouble()) == 0) {
        erro(S("Atenção! Esse Cliente encontra-se inativado no Sistema. Verificar o Cadastro de "
               "Entidades! "));
        // The key is taken back before the abort, so the header counts as incomplete while the
        // inactive customer is typed.
        v_codigo_cliente = 0;
        erp::abort();
    }
    Query agentes(&DataBase());
    // Deleted links are skipped. The first row is taken, so with agents 12 and 40 linked to the
    // customer, 40 is proposed because of the descending order.
    agentes.setSqlText(S(R"(SELECT ER.CODIGO_ENTIDADE
  FROM NUVRA_FIN.CLIENTE_REPRESENTANTE CR
  JOIN NUVRA_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = CR.CODIGO_REPRESENTANTE
  JOIN NUVRA_VEN.ENTIDADE ER ON ER.ID_ENTIDADE = R.ID_ENTIDADE
 WHERE CR.CODIGO_CLIENTE = :CODIGO_CLIENTE AND CR.DATA_EXCLUSAO IS NULL AND CR.USUARIO_EXCLUSAO IS NULL
 ORDER BY ER.CODIGO_ENTIDADE DESC)"));
    agentes.setParam(QStringLiteral("CODIGO_CLIENTE"), Value(v_codigo_cliente));
    agentes.open();
    if (agentes.isEmpty()) {
        erro(S("Atenção! O cliente informado não está parametrizado em nenhum Representante. Por "
               "favor, verifique!"));
        erp::abort();
    }
    NumEdit1->setValue(agentes.field(0).asFloat());
    // Setting the value from code does not leave the edit, so its exit handler is called by hand
    // to resolve the key that the table query below needs.
    NumEdit1Exit();
    Query tabela(&DataBase());
    // Proposes the agent's first table of the chosen company, by lowest SEQUENCIAL_TABELA_PRECO
    // and without cancelled ones.
    tabela.setSqlText(S(R"(SELECT T.NUMERO_TABELA
  FROM NUVRA_VEN.TABELA_PRECO_REPRESENTANTE TR
  JOIN NUVRA_VEN.TABELA_PRECO T ON T.SEQUENCIAL_TABELA_PRECO = TR.SEQUENCIAL_TABELA_PRECO
 WHERE TR.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE AND T.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND COALESCE(T.CANCELADO, 0) <> 1
 ORDER BY T.SEQUENCIAL_TABELA_PRECO)"));
    tabela.setParam(QStringLiteral("CODIGO_REPRESENTANTE"), Value(v_codigo_representante));
    tabela.setParam(QStringLiteral("CODIGO_EMPRESA"), empresaCombo());
    tabela.open();
    // If the agent has no such table, the number already in the edit is kept. NumEdit3Exit runs in
    // both cases, since the condition and the customer's own table depend on the new customer.
    if (!tabela.isEmpty())
        NumEdit3->setText(tabela.field(0).value().toString());
    NumEdit3Exit();
}

// Resolves the agent alone; table and condition are left as they are. It also runs from
// NumEdit2Exit, where v_codigo_cliente is already the new customer.
void TF_LiberacaoPrecoProduto::NumEdit1Exit()
{
    const double antes = v_codigo_representante;
    // Same pattern as in NumEdit2Exit: the old key is compared with the final one on leaving, so a
    // code that resolves to the same agent causes no reload.
    const auto recarrega = qScopeGuard([this, antes] {
        if (v_codigo_representante != antes)
            erp::ui::guard([this] { b_executeClick(); });
    });
    v_codigo_representante = 0;
    const Value id = idEntidade(NumEdit1->Value());
    if (id.isNull()) {
        lblRepresentante->setText(QStringLiteral("-"));
        return;
    }
    const Value agente = BuscaValorChave(QStringLiteral("NUVRA_FIN.REPRESENTANTE"),
                                         QStringLiteral("CODIGO_REPRESENTANTE"),
                                         QStringLiteral("ID_ENTIDADE"),
                                         QString(),
                                         id);
    // For an entity that is not an agent the key stays 0, which makes cabecalhoCompleto false.
    if (!agente.isNull()) {
        v_codigo_representante = agente.toDouble();
        if (EntidadeAtiva(id.toDouble()) == 0) {
            erro(S("Atenção! Esse Agente encontra-se inativado no Sistema. Verificar o Cadastro de "
                   "Entidades! "));
            v_codigo_representante = 0;
            erp::abort();
        }
    }
    lblRepresentante->setText(fantasia(id));
}

// Resolves the table number within the chosen company. If there is no such table, it falls back to
// the table in the customer's own record, and if there is none there either, the key stays 0.
void TF_LiberacaoPrecoProduto::NumEdit3Exit()
{
    const double antes = v_sequencial_tabela_preco;
    const double condicaoAntes = v_sequencial_condicao_pagamento;
    // The condition is compared as well, because a table of type UN clears it here. Example: the
    // same table is resolved again but the condition goes from 12 to 0, and the list still has to
    // be reloaded.
    const auto recarrega = qScopeGuard([this, antes, condicaoAntes] {
        if (v_sequencial_tabela_preco != antes || v_sequencial_condicao_pagamento != condicaoAntes)
            erp::ui::guard([this] { b_executeClick(); });
    });
    v_sequencial_tabela_preco = 0;
    Query t(&DataBase());
    t.setSqlText(S(
        R"(SELECT /*PRG #6575*/ SEQUENCIAL_TABELA_PRECO, DESCRICAO, TIPO_PRECO, COALESCE(VARIACAO_UNIDADE_VENDIDA, 0) VARIACAO_UNIDADE_VENDIDA
  FROM NUVRA_VEN.TABELA_PRECO WHERE NUMERO_TABELA = :NUMERO_TABELA AND CODIGO_EMPRESA = :CODIGO_EMPRESA
 ORDER BY SEQUENCIAL_TABELA_PRECO)"));
    t.setParam(QStringLiteral("NUMERO_TABELA"),
               liberacao_preco::CodigoNumerico(Value(NumEdit3->text().trimmed())));
    t.setParam(QStringLiteral("CODIGO_EMPRESA"), empresaCombo());
    t.open();
    if (!t.isEmpty()) {
        v_sequencial_tabela_preco = t.fieldByName(QStringLiteral("SEQUENCIAL_TABELA_PRECO"))
                                        .asFloat();
        lblTabela->setText(t.fieldByName(QStringLiteral("DESCRICAO")).asString());
        // Decides at the next load whether the quantity column means a planned quantity or a
        // minimum weight, and whether DTVProdutoPESO_MINIMOPropertiesValidate looks up a price by
        // quantity.
        v_variacao_unidade_vendida = t.fieldByName(QStringLiteral("VARIACAO_UNIDADE_VENDIDA"))
                                         .asFloat();
        // The type is trimmed before the comparison, so padding blanks in the field do not turn a
        // one-price table into another kind.
        if (t.fieldByName(QStringLiteral("TIPO_PRECO")).asString().trimmed()
            != QStringLiteral("UN")) {
            NumEdit4->setEnabled(true);
            SpeedButton4->setEnabled(true);
            Query c(&DataBase());
            // Proposes the first condition linked to the customer's situation, replacing what was
            // typed. Without one, the code already in the edit is kept and checked against the new
            // table.
            c.setSqlText(S(R"(SELECT P.CODIGO_CONDICAO_PAGAMENTO
  FROM NUVRA_FIN.CLIENTE C
  JOIN NUVRA_FIN.CONDICAO_SITUACAO S ON S.SEQUENCIAL_SITUACAO_CLIENTE = C.SEQUENCIAL_SITUACAO_CLIENTE
  JOIN NUVRA_VEN.CONDICAO_PAGAMENTO P ON P.SEQUENCIAL_CONDICAO_PAGAMENTO = S.SEQUENCIAL_CONDICAO_PAGAMENTO
 WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE
 ORDER BY S.ID_CONDICAO_SITUACAO)"));
            c.setParam(QStringLiteral("CODIGO_CLIENTE"), Value(v_codigo_cliente));
            c.open();
            if (!c.isEmpty())
                NumEdit4->setText(c.field(0).asString());
            // The table key has to be set by now, because NumEdit4Exit checks the condition
            // against customer and table. If it refuses the condition it aborts, and the guard
            // above still reloads for the new table.
            NumEdit4Exit();
        } else {
            // A one-price table has no condition: the header's goes as its edit empties.
            NumEdit4->clear();
            NumEdit4->setEnabled(false);
            SpeedButton4->setEnabled(false);
            // The key is cleared directly, without NumEdit4Exit; the guard sees the difference and
            // does the reload.
            v_sequencial_condicao_pagamento = 0;
            lblCondicao->setText(QStringLiteral("-"));
        }
        return;
    }
    // No such table: the customer's own.
    Query propria(&DataBase());
    propria.setSqlText(S(
        R"(SELECT T.SEQUENCIAL_TABELA_PRECO, T.NUMERO_TABELA, T.DESCRICAO, COALESCE(T.VARIACAO_UNIDADE_VENDIDA, 0) AS VARIACAO_UNIDADE_VENDIDA
  FROM NUVRA_FIN.CLIENTE C JOIN NUVRA_VEN.TABELA_PRECO T ON T.SEQUENCIAL_TABELA_PRECO = C.SEQUENCIAL_TABELA_PRECO
 WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE AND COALESCE(T.CANCELADO, 0) <> 1)"));
    propria.setParam(QStringLiteral("CODIGO_CLIENTE"), Value(v_codigo_cliente));
    propria.open();
    // The table key remains 0, so the header is incomplete and the reload from the guard disables
    // the grid.
    if (propria.isEmpty())
        return;
    v_sequencial_tabela_preco = propria.field(0).asFloat();
    // Shows the table that is really used in place of the number that was not found, so edit and
    // key agree.
    NumEdit3->setText(propria.field(1).value().toString());
    lblTabela->setText(propria.field(2).asString());
    v_variacao_unidade_vendida = propria.field(3).asFloat();
}

// Resolves and checks the payment condition. It reloads explicitly on its different ways out, and
// not through a guard object: the failing ways reload just when a condition was set before, the
// successful one reloads in each case.
void TF_LiberacaoPrecoProduto::NumEdit4Exit()
{
    const double antes = v_sequencial_condicao_pagamento;
    v_sequencial_condicao_pagamento = 0;
    const QString codigo = NumEdit4->text().trimmed();
    // An empty code is valid and means "no condition"; a reload is needed just when there was one
    // before.
    if (codigo.isEmpty()) {
        if (antes != 0)
            b_executeClick();
        return;
    }
    const Value condicao = BuscaValorChave(QStringLiteral("NUVRA_VEN.CONDICAO_PAGAMENTO"),
                                           QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"),
                                           QStringLiteral("CODIGO_CONDICAO_PAGAMENTO"),
                                           QString(),
                                           Value(codigo));
    if (condicao.isNull()) {
        erp::ui::dialogs().message(S("Condição não informada ou não cadastrada!"),
                                   S("Atenção"),
                                   Icon::Warning,
                                   {Result::Ok});
        // The old condition is gone, so the list is brought in line before the abort. Wrapped in
        // guard, a failure of the reload does not prevent the abort that follows.
        if (antes != 0)
            erp::ui::guard([this] { b_executeClick(); });
        erp::abort();
    }
    v_sequencial_condicao_pagamento = condicao.toDouble();
    // Knowing the condition is not enough: it has to be permitted for this customer and table. If
    // it is not, the key set just above is taken back to 0 before the reload, so the list is not
    // loaded with it.
    if (!liberacao_preco::CondicaoPermitida(Value(v_codigo_cliente),
                                            Value(v_sequencial_tabela_preco),
                                            condicao)) {
        aviso(
            S("Esta Condição de Pagamento não está cadastrada para a tabela de preço informada !"));
        v_sequencial_condicao_pagamento = 0;
        lblCondicao->clear();
        if (antes != 0)
            erp::ui::guard([this] { b_executeClick(); });
        erp::abort();
    }
    lblCondicao->setText(BuscaValorChave(QStringLiteral("NUVRA_VEN.CONDICAO_PAGAMENTO"),
                                         QStringLiteral("DESCRICAO"),
                                         QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"),
                                         QString(),
                                         condicao)
                             .toString());
    b_executeClick();
}

// Fills the current row from a product code, typed or picked in the search. The table price is
// worked out by the database for the header's table, company, customer and condition on the first
// day of the period. Q_Produtos has to be open.
void TF_LiberacaoPrecoProduto::CarregaDadosProduto(const Value &Codigo)
{
    Query &q = *Q_Produtos;
    Query p(&DataBase());
    p.setSqlText(S(R"(SELECT SEQUENCIAL_PRODUTO, DESCRICAO,
       NUVRA_VEN.PKG_TABELA_PRECO__PRECO_MINIMO(:TABELA, SEQUENCIAL_PRODUTO, :EMPRESA, :CLIENTE, :CONDICAO,
           CAST(:DATA AS timestamp), SEQUENCIAL_LINHA,
           (SELECT C.SEQUENCIAL_REGIAO_VENDA FROM NUVRA_FIN.CLIENTE C WHERE C.CODIGO_CLIENTE = :CLIENTE)) AS PRECO
  FROM NUVRA_VEN.PRODUTO WHERE CODIGO_PRODUTO = :CODIGO)"));
    p.setParam(QStringLiteral("TABELA"), Value(v_sequencial_tabela_preco));
    p.setParam(QStringLiteral("EMPRESA"), Value(v_codigo_empresa));
    p.setParam(QStringLiteral("CLIENTE"), Value(v_codigo_cliente));
    p.setParam(QStringLiteral("CONDICAO"), Value(v_sequencial_condicao_pagamento));
    const QDate inicio = dia(AdrockDateTimeEdit1);
    p.setParam(QStringLiteral("DATA"), inicio.isValid() ? Value(inicio) : Value());
    p.setParam(QStringLiteral("CODIGO"), liberacao_preco::CodigoNumerico(Codigo));
    p.open();
    // A row that is just being browsed is put into edit first, which also runs afterEdit and so
    // takes the header the row will be saved under.
    if (!editando(q))
        q.edit();
    if (p.isEmpty()) {
        erro(QStringLiteral("Produto não encontrado!"));
        // Emptying the code and posting is how the row is dropped: Q_ProdutosBeforePost finds no
        // product, cancels the row and aborts. That abort reaches the caller, so the return below
        // is not normally used.
        q.fieldByName(QStringLiteral("CODIGO_PRODUTO")).setValue(Value());
        q.post();
        return;
    }
    q.fieldByName(QStringLiteral("CODIGO_PRODUTO")).setValue(liberacao_preco::CodigoNumerico(Codigo));
    q.fieldByName(QStringLiteral("DESCRICAO")).setValue(p.field(1).value());
    q.fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).setValue(p.field(0).value());
    q.fieldByName(QStringLiteral("PRECO_ANTERIOR")).setValue(p.field(2).value());
    // The released price and the commission belong to the previous product, so they go back to 0
    // when the code changes. A price of 0 also lets the row be posted before the user has typed
    // one.
    q.fieldByName(QStringLiteral("PRECO_LIBERADO")).setValue(Value(0));
    q.fieldByName(QStringLiteral("COMISSAO")).setValue(Value(0));
    q.fieldByName(QStringLiteral("ALTERA_COMISSAO")).setValue(Value(0));
}

// The value is handed to CarregaDadosProduto, which writes the fields itself; the grid's text and
// failure flag are left alone because a refusal is signalled by the abort.
void TF_LiberacaoPrecoProduto::DTVProdutoCODIGO_PRODUTOPropertiesValidate(Value &DisplayValue,
                                                                          QString &,
                                                                          bool &)
{
    // A code that names no product leaves the row discarded: the typed code never reaches it.
    if (!erp::ui::guard([&] { CarregaDadosProduto(DisplayValue); }))
        erp::abort();
}

// For tables with variacao the table price depends on the quantity, so a new quantity fetches the
// price again. For other tables, or when the row is not being edited, the typed value passes
// without further work.
void TF_LiberacaoPrecoProduto::DTVProdutoPESO_MINIMOPropertiesValidate(Value &DisplayValue,
                                                                       QString &,
                                                                       bool &)
{
    Query &q = *Q_Produtos;
    if (v_variacao_unidade_vendida != 1 || !editando(q))
        return;
    double quantidade = 0;
    // Text that is not a number counts as quantity 0 here and is looked up as such, and that 0 is
    // also what gets stored in the row.
    if (!DisplayValue.isNull() && !erp::parseFloat(DisplayValue.toString(), quantidade))
        quantidade = 0;
    const auto preco = liberacao_preco::PrecoTabelaLiberacao(
        Value(v_sequencial_tabela_preco),
        q.fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).value(),
        Value(v_sequencial_condicao_pagamento),
        quantidade);
    // With no price for this quantity the row keeps its previous table price.
    if (!preco)
        return;
    q.fieldByName(QStringLiteral("PRECO_ANTERIOR")).setValue(Value(preco->PRECO));
    q.fieldByName(QStringLiteral("PESO_MINIMO_LIBERACAO")).setValue(Value(quantidade));
}

// Checks the row and writes it to the database before the grid's post goes through. An abort or a
// database error here stops the post, so apart from a row without a product, which is cancelled,
// the row stays in edit for correction.
void TF_LiberacaoPrecoProduto::Q_ProdutosBeforePost()
{
    Query &q = *Q_Produtos;
    auto valor = [&q](const char *campo) { return q.fieldByName(S(campo)).value(); };
    // The header values come from the copy taken when the row was begun. Example: a row typed
    // under customer 10 and posted by the reload after the customer changed to 20 is still saved
    // for 10.
    const Cabecalho &h = m_cabecalhoDaLinha;
    if (semProduto(q)) {
        // Cancel drops the row, and the abort then keeps the running post from going on with a row
        // that no longer exists.
        q.cancel();
        erp::abort();
    }
    // Nothing negative is written and a period ends after it starts.
    for (auto [campo, nomeCampo] :
         {std::pair<const char *, const char *>{"PRECO_LIBERADO", "Preço Liberado"},
          {"PESO_MINIMO_LIBERACAO", "Quantidade"},
          {"COMISSAO", "Comissão"}})
        if (valor(campo).toDouble() < 0) {
            erro(S(nomeCampo) + S(" não pode ser negativo. Por favor, verifique!"));
            erp::abort();
        }
    const QDate inicio = h.inicio;
    const QDate fim = h.fim;
    if (!inicio.isValid() || !fim.isValid()) {
        erro(S("Não foi informada a Data. Por favor, verifique!"));
        erp::abort();
    }
    // Equal dates pass: a release for a single day has the same first and last date.
    if (fim < inicio) {
        erro(S("A data final não pode ser anterior à data inicial."));
        erp::abort();
    }
    // Without a released price there is nothing a commission could apply to, so both commission
    // fields are cleared before they are read for the statement below.
    if (valor("PRECO_LIBERADO").toDouble() == 0) {
        q.fieldByName(QStringLiteral("COMISSAO")).setValue(Value(0));
        q.fieldByName(QStringLiteral("ALTERA_COMISSAO")).setValue(Value(0));
    }
    // Condition 0 means that the header has none and is not checked. Another one is checked again
    // here, since it comes from the row's copy and not from the edits on the screen.
    if (h.condicao != 0
        && !liberacao_preco::CondicaoPermitida(Value(h.cliente),
                                               Value(h.tabela),
                                               Value(h.condicao))) {
        aviso(
            S("Esta Condição de Pagamento não está cadastrada para a tabela de preço informada !"));
        erp::abort();
    }
    int foraAlcada = 0;
    const double anterior = valor("PRECO_ANTERIOR").toDouble();
    const double liberado = valor("PRECO_LIBERADO").toDouble();
    // A released price of 0 writes nothing, so it asks no band either.
    if (liberado != 0 && anterior > liberado) {
        // The bands one by one, as the release editor's check takes them.
        const auto r = liberacao_preco::DecideFaixa(anterior,
                                                    liberado,
                                                    liberacao_preco::FaixasUsuario(),
                                                    [this] {
                                                        // Passed as a function, so DecideFaixa can ask for
                                                        // the user's permission if its decision calls for
                                                        // it, without this method querying it beforehand.
                                                        return liberacao_preco::PermiteForaFaixa(
                                                            *Q_PermissaoUsuario);
                                                    });
        if (r.decisao == liberacao_preco::Decisao::Recusada) {
            aviso(r.mensagem);
            erp::abort();
        }
        // Records in the release that it was let through outside the user's bands; a release
        // within them is stored with 0.
        foraAlcada = r.decisao == liberacao_preco::Decisao::ForaDaFaixa ? 1 : 0;
    }
    Query grava(&DataBase());
    grava.setSqlText(liberacao_preco::TextoGravaPlanilha());
    // A new number is drawn from the sequence at each save, for an edited row as well as for a new
    // one, and before the transaction below starts.
    grava.setParam(QStringLiteral("ID_LIBERACAO_PRECO"),
                   Value(ProximoSequencial(QStringLiteral("NUVRA_VEN.SQ_LIBERACAO_PRECO"))));
    grava.setParam(QStringLiteral("CODIGO_CLIENTE"), Value(h.cliente));
    grava.setParam(QStringLiteral("CODIGO_EMPRESA"), Value(h.empresa));
    grava.setParam(QStringLiteral("CODIGO_REPRESENTANTE"), Value(h.representante));
    grava.setParam(QStringLiteral("SEQUENCIAL_TABELA_PRECO"), Value(h.tabela));
    grava.setParam(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), Value(h.condicao));
    grava.setParam(QStringLiteral("SEQUENCIAL_PRODUTO"), valor("SEQUENCIAL_PRODUTO"));
    grava.setParam(QStringLiteral("PRECO_ANTERIOR"), Value(anterior));
    grava.setParam(QStringLiteral("PRECO_LIBERADO"), Value(liberado));
    grava.setParam(QStringLiteral("PESO_MINIMO_LIBERACAO"),
                   Value(valor("PESO_MINIMO_LIBERACAO").toDouble()));
    grava.setParam(QStringLiteral("DATA_VENCIMENTO"), Value(inicio));
    grava.setParam(QStringLiteral("DATA_VENCIMENTO_FINAL"), Value(fim));
    grava.setParam(QStringLiteral("COMISSAO"), Value(valor("COMISSAO").toDouble()));
    grava.setParam(QStringLiteral("ALTERA_COMISSAO"), Value(valor("ALTERA_COMISSAO").toDouble()));
    grava.setParam(QStringLiteral("REDE"), Value(h.rede ? 1 : 0));
    grava.setParam(QStringLiteral("VENDA_LIBERADA"), Value(valor("VENDA_LIBERADA").toDouble()));
    grava.setParam(QStringLiteral("LIBERADO_PRECO_FORA_ALCADA"), Value(foraAlcada));
    // The write has its own transaction and is finished before the grid's row is posted, so the
    // sheet does not show a row as saved when the database refused it.
    DataBase().transact([&] { grava.open(); });
}

void TF_LiberacaoPrecoProduto::B_AdicionaClick()
{
    Query &q = *Q_Produtos;
    if (editando(q))
        q.post();
    q.append();
    setActiveControl(DTVProduto);
    // Without the search window the new row stays open in the grid, and the user types the product
    // code directly.
    if (!F_PesquisaGlobal5)
        return;
    // A new row shows in the grid once posted: its product is looked up at once, and the row,
    // still without a released price (which writes nothing), stays for the price to be typed.
    DTVProdutoCODIGO_PRODUTOPropertiesButtonClick();
    // The row may have left the insert state during the search; then there is nothing here to post
    // or cancel.
    if (q.state() != DataSetState::Insert)
        return;
    // The search was closed without a choice, so the empty row is removed again.
    if (q.fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).isNull()) {
        q.cancel();
        return;
    }
    q.post();
    // The product is settled, so the cursor goes to the one value the user still has to enter.
    // Typing it puts the row into edit, and it is then saved with the price.
    DTVProduto->setSelectedIndex(
        DTVProduto->columnByField(QStringLiteral("PRECO_LIBERADO"))->index());
}

// Asks first, then deletes by the row's product key together with the header's keys and period,
// since the sheet keeps no release number of its own for the row. The reload at the end shows the
// result.
void TF_LiberacaoPrecoProduto::B_ExcluiClick()
{
    if (erp::ui::messageDlg(QStringLiteral("Deseja excluir registro?"),
                            Icon::Confirmation,
                            {Result::Yes, Result::No})
        != Result::Yes)
        return;
    Query &q = *Q_Produtos;
    if (q.state() == DataSetState::Insert)
        q.cancel();
    else if (q.state() == DataSetState::Edit)
        q.post();
    // Nothing is left to delete; without this test the statement would run without a product key.
    if (q.isEmpty())
        return;
    Query exclui(&DataBase());
    exclui.setSqlText(liberacao_preco::TextoExcluiPlanilha());
    exclui.setParam(QStringLiteral("EMPRESA"), Value(v_codigo_empresa));
    exclui.setParam(QStringLiteral("CLIENTE"), Value(v_codigo_cliente));
    exclui.setParam(QStringLiteral("REPRESENTANTE"), Value(v_codigo_representante));
    exclui.setParam(QStringLiteral("TABELA_PRECO"), Value(v_sequencial_tabela_preco));
    exclui.setParam(QStringLiteral("CONDICAO_PAGAMENTO"), Value(v_sequencial_condicao_pagamento));
    exclui.setParam(QStringLiteral("SEQUENCIAL_PRODUTO"),
                    q.fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).value());
    exclui.setParam(QStringLiteral("DATA_VENCIMENTO"), Value(dia(AdrockDateTimeEdit1)));
    exclui.setParam(QStringLiteral("DATA_VENCIMENTO_FINAL"), Value(dia(AdrockDateTimeEdit2)));
    // The row is deleted in the database, not in the query, so the grid is unchanged until
    // b_executeClick reads the list again.
    DataBase().transact([&] { exclui.execSql(); });
    b_executeClick();
}

void TF_LiberacaoPrecoProduto::b_produtosClick()
{
    std::unique_ptr<TF_LiberacaoPrecoProdutoPadrao> padrao(
        erp::ui::create<TF_LiberacaoPrecoProdutoPadrao>(this));
    padrao->showModal();
    // The window is destroyed before the reload, so it no longer exists while the sheet reads the
    // default products that may have been changed in it.
    padrao.reset();
    b_executeClick();
}

// A pending row is saved before leaving. If it is refused, the abort skips the base class's exit
// and the window stays open with the row.
void TF_LiberacaoPrecoProduto::B_SairClick()
{
    gravaLinhaPendente();
    TF_Single_Form5::B_SairClick();
}

// Common path of the four header searches: abre shows the search and returns the chosen code, sai
// is the edit's exit handler. A null result means that nothing was chosen, and the header stays as
// it was.
void TF_LiberacaoPrecoProduto::pesquisa(QLineEdit *edit,
                                        const std::function<Value()> &abre,
                                        const std::function<void()> &sai)
{
    const Value escolhido = PesquisaNoCampo(*this, edit, abre);
    if (escolhido.isNull())
        return;
    // The numeric edits take the code as a number, the table and condition edits as text.
    if (auto *numero = qobject_cast<TNumEdit *>(edit))
        numero->setValue(escolhido.toDouble());
    else
        edit->setText(escolhido.toString());
    // Filling the edit from code does not count as leaving it, so the handler that resolves the
    // key and reloads has to be called here.
    sai();
}

namespace {

// The shared beginning of the customer and agent searches. It selects from E without joining it:
// the caller has to append the join of ENTIDADE as E, on C for customers or on R for agents, and
// the conditions. DISTINCT keeps a customer with two agents from appearing twice.
const char *const ColunasEntidade
    = R"(SELECT DISTINCT E.CODIGO_ENTIDADE AS "Código", E.FANTASIA AS "Fantasia",
       E.NOME AS "Razão Social", E.CPF_CNPJ AS "CNPJ"
  FROM NUVRA_FIN.CLIENTE_REPRESENTANTE CR
  JOIN NUVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = CR.CODIGO_CLIENTE
  JOIN NUVRA_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = CR.CODIGO_REPRESENTANTE)";

} // namespace

void TF_LiberacaoPrecoProduto::SpeedButton8Click()
{
    pesquisa(
        NumEdit2,
        [] {
            return F_PesquisaGlobal5->Open(S(ColunasEntidade) + S(R"(
  JOIN NUVRA_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.ID_ENTIDADE
 WHERE CR.DATA_EXCLUSAO IS NULL AND CR.USUARIO_EXCLUSAO IS NULL
 ORDER BY 2)"),
                                           1,
                                           2,
                                           3,
                                           pgWordSearch);
        },
        [this] { NumEdit2Exit(); });
}

// Limits the choice to agents with a link to the current customer that is not deleted, so the
// customer has to be resolved first.
void TF_LiberacaoPrecoProduto::SpeedButton2Click()
{
    pesquisa(
        NumEdit1,
        [this] {
            return F_PesquisaGlobal5->Open(S(ColunasEntidade) + S(R"(
  JOIN NUVRA_VEN.ENTIDADE E ON E.ID_ENTIDADE = R.ID_ENTIDADE
 WHERE CR.DATA_EXCLUSAO IS NULL AND CR.USUARIO_EXCLUSAO IS NULL AND CR.CODIGO_CLIENTE = :CLIENTE
 ORDER BY 2)"),
                                           {{QStringLiteral("CLIENTE"), Value(v_codigo_cliente)}},
                                           1,
                                           2,
                                           3,
                                           pgWordSearch);
        },
        [this] { NumEdit1Exit(); });
}

// Uses the same conditions as the proposal in NumEdit2Exit: tables of the current agent and chosen
// company that are not cancelled.
void TF_LiberacaoPrecoProduto::SpeedButton3Click()
{
    pesquisa(
        NumEdit3,
        [this] {
            return F_PesquisaGlobal5
                ->Open(S(R"(SELECT T.NUMERO_TABELA AS "Número Tabela", T.DESCRICAO AS "Descrição"
  FROM NUVRA_VEN.TABELA_PRECO T
  JOIN NUVRA_VEN.TABELA_PRECO_REPRESENTANTE TR ON TR.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO
 WHERE TR.CODIGO_REPRESENTANTE = :REPRESENTANTE AND T.CODIGO_EMPRESA = :EMPRESA
   AND COALESCE(T.CANCELADO, 0) <> 1)"),
                       {{QStringLiteral("REPRESENTANTE"), Value(v_codigo_representante)},
                        {QStringLiteral("EMPRESA"), empresaCombo()}},
                       1,
                       1,
                       3,
                       pgWordSearch);
        },
        [this] { NumEdit3Exit(); });
}

void TF_LiberacaoPrecoProduto::SpeedButton4Click()
{
    pesquisa(
        NumEdit4,
        [this] {
            // The permitted conditions are wrapped as a subquery, so their text has to supply
            // DESCRICAO and CODIGO_CONDICAO_PAGAMENTO and use the two parameters given here. The
            // code is the second column in this search, hence the first number is 2 where the
            // other searches pass 1.
            return F_PesquisaGlobal5->Open(S("SELECT DISTINCT X.DESCRICAO AS \"Descrição\", "
                                             "X.CODIGO_CONDICAO_PAGAMENTO AS \"Código\"\n  FROM (")
                                               + liberacao_preco::TextoCondicoesPermitidas(false)
                                               + QStringLiteral(") X"),
                                           {{QStringLiteral("CODIGO_CLIENTE"),
                                             Value(v_codigo_cliente)},
                                            {QStringLiteral("SEQUENCIAL_TABELA_PRECO"),
                                             Value(v_sequencial_tabela_preco)}},
                                           2,
                                           1,
                                           3,
                                           pgWordSearch);
        },
        [this] { NumEdit4Exit(); });
}

// Opens the product search for the current row. Products already registered as default products
// are left out by the NOT EXISTS. B_AdicionaClick also calls this right after it appends a row,
// and tells by the row's state and product key what came of it.
void TF_LiberacaoPrecoProduto::DTVProdutoCODIGO_PRODUTOPropertiesButtonClick()
{
    if (!F_PesquisaGlobal5 || !Q_Produtos->isActive())
        return;
    const Value codigo
        = F_PesquisaGlobal5->Open(S(R"(SELECT P.CODIGO_PRODUTO AS "Código", P.DESCRICAO AS "Descrição"
  FROM NUVRA_VEN.PRODUTO P
 WHERE NOT EXISTS (SELECT 1 FROM NUVRA_VEN.LIBERACAO_PRECO_PRODUTO D
                    WHERE D.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO))"),
                                  1,
                                  2,
                                  1,
                                  pgWordSearch);
    if (codigo.isNull())
        return;
    // Done after the choice, so closing the search without one does not put a browsed row into
    // edit.
    if (!editando(*Q_Produtos))
        Q_Produtos->edit();
    CarregaDadosProduto(codigo);
}

void TF_LiberacaoPrecoProduto::FormKeyUp(int &Key)
{
    QWidget *ativo = activeControl();
    // Tab or Enter on the commission of a new row saves it and starts the next one.
    if ((Key == Qt::Key_Tab || Key == Qt::Key_Return || Key == Qt::Key_Enter) && ativo == DTVProduto
        && Q_Produtos->state() == DataSetState::Insert) {
        erp::ui::GridColumn *c = DTVProduto->focusedColumn();
        if (c && c->fieldName() == QStringLiteral("COMISSAO")) {
            // Clearing the key keeps Tab or Enter from also moving the focus after the row has
            // been saved.
            Key = 0;
            // If the row is refused, the abort leaves here and no new row is appended; the cursor
            // stays on the row to be corrected.
            Q_Produtos->post();
            Q_Produtos->append();
            // Index 0 is the product code column, where the next row begins.
            DTVProduto->setSelectedIndex(0);
            return;
        }
    }
    if (Key != Qt::Key_F3)
        return;
    const std::pair<QWidget *, QToolButton *> pares[] = {{NumEdit2, SpeedButton8},
                                                         {NumEdit1, SpeedButton2},
                                                         {NumEdit3, SpeedButton3},
                                                         {NumEdit4, SpeedButton4}};
    // F3 presses the button that belongs to the focused edit, so keyboard and mouse share one
    // path. A disabled button is passed over, as for the condition of a UN table.
    for (const auto &[edit, botao] : pares)
        if (ativo == edit && botao->isEnabled()) {
            Key = 0;
            botao->click();
            return;
        }
    erp::ui::GridColumn *c = DTVProduto->focusedColumn();
    // In the grid, F3 opens the product search just on the code column; elsewhere the key is left
    // untouched for other handling.
    if (ativo == DTVProduto && c && c->fieldName() == QStringLiteral("CODIGO_PRODUTO")) {
        Key = 0;
        DTVProdutoCODIGO_PRODUTOPropertiesButtonClick();
    }
}
