/*
 * Lets the user pick a row from a caller's query and hands back one field of it. AbreSelecao wraps
 * and opens the statement, shows the dialog modally and reads the current row once it closes with
 * OK. In between, a search and a title click edit the SQL lines held by Query, one the condition
 * and the other the ordering, so the two combine. Opening goes through AbreQuery, which records
 * field types and server column names in m_campos; searching needs that map, so the query must
 * have been opened first.
 */
#include "PesquisaGlobalBase.h"

#include "frame/U_Datamodule_Library.h"
#include "ui/Handlers.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The buttons take no focus, so a click leaves activeControl() as it was and Enter keeps its
// meaning in FormKeyDown.
QToolButton *novoBotao(QWidget *pai, const QString &nome, const QString &legenda)
{
    auto *botao = Componente<QToolButton>(pai, nome, legenda);
    botao->setToolButtonStyle(Qt::ToolButtonTextOnly);
    botao->setFocusPolicy(Qt::NoFocus);
    return botao;
}

// Menu items show their key; the keys themselves are handled by the window's key preview, so
// that Enter means "search" in the search edit and "OK" everywhere else.
QAction *novoItem(QMenu *menu, const QString &nome, const QString &legenda, const QString &tecla)
{
    // QMenu draws the part after the tab in its shortcut column without registering a shortcut.
    QAction *item = menu->addAction(legenda + QLatin1Char('\t') + tecla);
    item->setObjectName(nome);
    return item;
}

bool ehRowid(const QString &nome)
{
    return nome.toUpper() == QLatin1String("ROWID");
}

} // namespace

TPesquisaGlobalBase::TCursorEspera::TCursorEspera()
{
    // Qt keeps override cursors on a stack, so each instance pairs one set with one restore and
    // instances may nest.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TPesquisaGlobalBase::TCursorEspera::~TCursorEspera()
{
    QGuiApplication::restoreOverrideCursor();
}

TPesquisaGlobalBase::TPesquisaGlobalBase(QObject *owner, erp::ui::Grid::Kind kind)
    : erp::ui::Form(owner)
{
    setCaption(QStringLiteral("Pesquisa "));
    resize(640, 420);

    // Starts without a database; GaranteDatabase supplies the default just before opening, which
    // leaves a caller time to set another.
    Query = new erp::db::Query(nullptr, this);
    Query->setObjectName(QStringLiteral("Query"));

    m_layout = new QVBoxLayout(this);
    ToolBar1 = Componente<QFrame>(this, QStringLiteral("ToolBar1"));
    m_layoutBarra = new QHBoxLayout(ToolBar1);
    m_layoutBarra->setContentsMargins(0, 0, 0, 0);
    B_OK = novoBotao(ToolBar1, QStringLiteral("B_OK"), QStringLiteral("&OK"));
    B_Cancela = novoBotao(ToolBar1, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    m_layoutBarra->addWidget(B_OK);
    m_layoutBarra->addWidget(B_Cancela);
    m_layoutBarra->addStretch(1);
    m_layout->addWidget(ToolBar1);

    DBGrid1 = new erp::ui::Grid(this, kind);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSet(Query);
    DBGrid1->setReadOnly(true);
    m_layout->addWidget(DBGrid1, 1);

    PopupMenu1 = Componente<QMenu>(this, QStringLiteral("PopupMenu1"));
    Localizar1 = novoItem(PopupMenu1,
                          QStringLiteral("Localizar1"),
                          QStringLiteral("&Localizar"),
                          QStringLiteral("F3"));
    OK1 = novoItem(PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"), QStringLiteral("Enter"));
    Cancela1 = novoItem(PopupMenu1,
                        QStringLiteral("Cancela1"),
                        QStringLiteral("Cancela"),
                        QStringLiteral("Esc"));
    // The position comes in the coordinates of the widget that was clicked, so each connection
    // captures its own `w` to map it to the screen.
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(DBGrid1)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        erp::ui::bind(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint &p) {
            PopupMenu1->popup(w->mapToGlobal(p));
        });
    }

    erp::ui::bind(B_OK, &QToolButton::clicked, this, &TPesquisaGlobalBase::B_OKClick);
    erp::ui::bind(B_Cancela, &QToolButton::clicked, this, &TPesquisaGlobalBase::B_CancelaClick);
    erp::ui::bind(OK1, &QAction::triggered, this, &TPesquisaGlobalBase::B_OKClick);
    erp::ui::bind(Cancela1, &QAction::triggered, this, &TPesquisaGlobalBase::B_CancelaClick);
    // m_localizar is still empty here and a derived class fills it later, so it is tested when the
    // item fires.
    erp::ui::bind(Localizar1, &QAction::triggered, this, [this] {
        if (m_localizar)
            m_localizar();
    });
    erp::ui::bind(DBGrid1, &erp::ui::Grid::dblClick, this, &TPesquisaGlobalBase::DBGrid1DblClick);

    setKeyPreview(true);
    onKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) { FormKeyDown(key, modifiers); };
}

// Only sets the result: the chosen row is the current row of Query, which AbreSelecao reads after
// the dialog has closed.
void TPesquisaGlobalBase::B_OKClick()
{
    setModalResult(erp::ui::Result::Ok);
}

void TPesquisaGlobalBase::B_CancelaClick()
{
    setModalResult(erp::ui::Result::Cancel);
}

void TPesquisaGlobalBase::DBGrid1DblClick()
{
    B_OKClick();
}

// A handled key is set to 0 before its action runs, so it stays cleared even when the action
// throws, as a search does with no field chosen.
void TPesquisaGlobalBase::FormKeyDown(int &key, Qt::KeyboardModifiers)
{
    switch (key) {
    case Qt::Key_F3:
        key = 0;
        // AplicaEstilo disables this item in a dialog without the search panel, which turns F3 off
        // as well.
        if (Localizar1->isEnabled() && m_localizar)
            m_localizar();
        break;
    case Qt::Key_Escape:
        key = 0;
        B_CancelaClick();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = 0;
        if (m_edicaoPesquisa != nullptr && activeControl() == m_edicaoPesquisa) {
            if (m_localizar)
                m_localizar();
            // A search that found a single row may have closed the dialog already. Otherwise the
            // focus moves to the grid, so that a second Enter chooses the row.
            if (modalResult() == erp::ui::Result::None)
                setActiveControl(DBGrid1);
        } else {
            B_OKClick();
        }
        break;
    default:
        break;
    }
}

void TPesquisaGlobalBase::GaranteDatabase()
{
    if (Query->database() == nullptr)
        Query->setDatabase(&DataBase());
}

TPesquisaGlobalBusca::TPesquisaGlobalBusca(QObject *owner,
                                           const QStringList &operadores,
                                           const QString &legendaBusca,
                                           erp::ui::Grid::Kind kind)
    : TPesquisaGlobalBase(owner, kind)
{
    B_Localiza = novoBotao(ToolBar1, QStringLiteral("B_Localiza"), legendaBusca);
    B_Localiza->setToolTip(QStringLiteral("Localiza um registro"));
    // Starts disabled because the search edit is empty. Word_SearchChange enables it only while
    // m_botaoSegueTexto is set; a dialog that clears that flag has to enable the button itself.
    B_Localiza->setEnabled(false);
    // Index 2 lies behind OK and Cancela and before the stretch, which keeps the three buttons
    // together.
    m_layoutBarra->insertWidget(2, B_Localiza);

    Panel1 = Componente<QFrame>(this, QStringLiteral("Panel1"));
    auto *painel = new QHBoxLayout(Panel1);
    ComboBox1 = Componente<QComboBox>(Panel1, QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox2 = Componente<QComboBox>(Panel1, QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(false);
    ComboBox2->addItems(operadores);
    Word_Search = Componente<QLineEdit>(Panel1, QStringLiteral("Word_Search"));
    RadioMaiuscula = Componente<QRadioButton>(Panel1,
                                              QStringLiteral("RadioMaiuscula"),
                                              QStringLiteral("&Maiúsculas"));
    // Radio buttons with the same parent exclude each other, so with one checked here a case mode
    // is chosen from the start, and Caixa() can treat this one as the remaining case.
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = Componente<QRadioButton>(Panel1,
                                              QStringLiteral("RadioMinuscula"),
                                              QStringLiteral("Mi&núsculas"));
    RadioIdentico = Componente<QRadioButton>(Panel1,
                                             QStringLiteral("RadioIdentico"),
                                             QStringLiteral("&Idêntico"));
    painel->addWidget(ComboBox1);
    painel->addWidget(ComboBox2);
    painel->addWidget(Word_Search, 1);
    painel->addWidget(RadioMaiuscula);
    painel->addWidget(RadioMinuscula);
    painel->addWidget(RadioIdentico);
    m_layout->insertWidget(1, Panel1);
    m_edicaoPesquisa = Word_Search;

    PopupMenu2 = Componente<QMenu>(this, QStringLiteral("PopupMenu2"));
    Localizar2 = novoItem(PopupMenu2,
                          QStringLiteral("Localizar2"),
                          QStringLiteral("Localizar"),
                          QStringLiteral("Enter"));
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    erp::ui::bind(Word_Search, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        PopupMenu2->popup(Word_Search->mapToGlobal(p));
    });

    // Button, menu items, F3 and Enter all go through m_localizar, so assigning another function
    // to it changes the search for them together.
    m_localizar = [this] { B_LocalizaClick(); };
    erp::ui::bind(B_Localiza, &QToolButton::clicked, this, [this] { m_localizar(); });
    erp::ui::bind(Localizar2, &QAction::triggered, this, [this] { m_localizar(); });
    erp::ui::bind(Word_Search,
                  &QLineEdit::textChanged,
                  this,
                  &TPesquisaGlobalBusca::Word_SearchChange);
    erp::ui::bind(DBGrid1,
                  &erp::ui::Grid::titleClicked,
                  this,
                  &TPesquisaGlobalBusca::DBGrid1TitleClick);
    onShow = [this] { FormShow(); };
}

PesquisaSql::TPredicado TPesquisaGlobalBusca::Predicado(const QString &operador,
                                                        const QString &valor) const
{
    return PesquisaSql::Predicado(operador, valor);
}

PesquisaSql::TCaixa TPesquisaGlobalBusca::Caixa() const
{
    if (RadioMinuscula->isChecked())
        return PesquisaSql::TCaixa::Minusculas;
    if (RadioIdentico->isChecked())
        return PesquisaSql::TCaixa::Identico;
    return PesquisaSql::TCaixa::Maiusculas;
}

// The name shown in the field list is looked up in m_campos for the column's server name and type.
// Without a known field it throws and leaves `valor` untouched.
QString TPesquisaGlobalBusca::CondicaoAtual(erp::Value &valor) const
{
    const QString campo = ComboBox1->currentText();
    const auto dados = m_campos.find(campo);
    if (campo.isEmpty() || dados == m_campos.end())
        throw erp::Error(QStringLiteral("Escolha o campo da pesquisa."));
    const PesquisaSql::TCondicao condicao = PesquisaSql::Condicao(dados->second.coluna,
                                                                  dados->second.tipo,
                                                                  ComboBox2->currentText(),
                                                                  Caixa(),
                                                                  Word_Search->text());
    valor = condicao.Valor;
    return condicao.Linha;
}

// Opens the statement already set in Query. The map is cleared only after open() has succeeded, so
// a failed opening keeps the earlier entries. Of two fields with the same name, the later one
// stays in the map.
void TPesquisaGlobalBusca::AbreQuery()
{
    GaranteDatabase();
    Query->open();
    m_campos.clear();
    for (int i = 0; i < Query->fieldCount(); ++i) {
        erp::db::Field &campo = Query->field(i);
        const QString nome = campo.fieldName();
        m_campos[nome] = {campo.dataType(), campo.columnName()};
        if (m_ocultaRowid && ehRowid(nome)) {
            campo.setVisible(false);
            if (erp::ui::GridColumn *coluna = DBGrid1->columnByField(nome))
                coluna->setVisible(false);
        }
    }
}

// The statement is replaced while Query is closed, and the value is bound before it opens. The
// inner block ends the wait cursor before the row count is judged. With no row found the dialog
// stays open for another search.
void TPesquisaGlobalBusca::AbrePesquisa(const QStringList &linhas, const erp::Value &valor)
{
    {
        TCursorEspera espera;
        Query->close();
        Query->setSql(linhas);
        Query->setParam(PesquisaSql::ParametroValor, valor);
        AbreQuery();
    }
    const int linhasAchadas = Query->recordCount();
    if (linhasAchadas == 1 && m_fechaComUmaLinha)
        setModalResult(erp::ui::Result::Ok);
    else if (linhasAchadas > 1)
        Query->first();
}

// The condition is built before Query is touched, so a missing field choice leaves the shown rows
// as they are. Starting from Query's current lines keeps the ordering of an earlier title click.
void TPesquisaGlobalBusca::B_LocalizaClick()
{
    erp::Value valor;
    const QString condicao = CondicaoAtual(valor);
    QStringList linhas = Query->sql();
    PesquisaSql::SubstituiWhere(linhas, {condicao});
    AbrePesquisa(linhas, valor);
}

void TPesquisaGlobalBusca::Word_SearchChange()
{
    if (m_botaoSegueTexto)
        B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TPesquisaGlobalBusca::DBGrid1TitleClick(erp::ui::GridColumn *column)
{
    if (column == nullptr)
        return;
    TCursorEspera espera;
    QStringList linhas = Query->sql();
    PesquisaSql::SubstituiOrderBy(linhas, Coluna(column->fieldName()));
    Query->close();
    Query->setSql(linhas);
    AbreQuery();
}

void TPesquisaGlobalBusca::FormShow()
{
    // isVisibleTo() tells whether the panel will show along with its window; isVisible() can still
    // be false while the window is opening.
    if (m_dialogoPesquisa && Word_Search->isEnabled() && Panel1->isVisibleTo(this)) {
        setActiveControl(Word_Search);
        Word_Search->selectAll();
    } else {
        setActiveControl(DBGrid1);
    }
}

QString TPesquisaGlobalBusca::Coluna(const QString &campo) const
{
    const auto dados = m_campos.find(campo);
    return dados != m_campos.end() ? dados->second.coluna : campo;
}

// Has to run before showModal(), since FormShow picks the first active control from
// m_dialogoPesquisa.
void TPesquisaGlobalBusca::AplicaEstilo(pgStyle style)
{
    m_dialogoPesquisa = style == pgWordSearch;
    B_Localiza->setVisible(m_dialogoPesquisa);
    Panel1->setVisible(m_dialogoPesquisa);
    Localizar1->setEnabled(m_dialogoPesquisa);
}

// Take the fields ROWID, NOME and CIDADE, with ROWID to be removed and a default field of 2. With
// `escolheAntes`, NOME is chosen first and found again by name after the removal; without it, the
// second entry left over, CIDADE, is chosen.
void TPesquisaGlobalBusca::PreencheCampos(int defaultField,
                                          int defaultOperator,
                                          const QStringList &remover,
                                          bool escolheAntes)
{
    auto escolhe = [this](int indice) {
        // An index out of range clears the selection. Doing so explicitly matters because
        // QComboBox selects the first item by itself when an empty list is filled.
        ComboBox1->setCurrentIndex(indice >= 0 && indice < ComboBox1->count() ? indice : -1);
    };
    ComboBox1->clear();
    ComboBox1->addItems(Query->fieldNames());
    escolhe(escolheAntes ? defaultField - 1 : -1);
    const QString escolhido = ComboBox1->currentText();
    const bool haEscolha = ComboBox1->currentIndex() >= 0;
    for (const QString &nome : remover) {
        for (int i = ComboBox1->count() - 1; i >= 0; --i) {
            if (ComboBox1->itemText(i).compare(nome, Qt::CaseInsensitive) == 0) {
                ComboBox1->removeItem(i);
                break;
            }
        }
    }
    // If the chosen field was itself removed, findText() gives -1 and nothing is selected.
    if (escolheAntes)
        escolhe(haEscolha ? ComboBox1->findText(escolhido, Qt::MatchExactly) : -1);
    else
        escolhe(defaultField - 1);
    ComboBox2->setCurrentIndex(
        defaultOperator >= 1 && defaultOperator <= ComboBox2->count() ? defaultOperator - 1 : -1);
}

// A single row in this first opening does not close the dialog: that rule sits in AbrePesquisa,
// while this method opens through AbreQuery.
erp::Value TPesquisaGlobalBusca::AbreSelecao(const QString &sql,
                                             int resultField,
                                             int defaultField,
                                             int defaultOperator,
                                             pgStyle style,
                                             const QString &orderField,
                                             const QList<QPair<QString, erp::Value>> &parametros)
{
    GaranteDatabase();
    Query->close();
    QStringList linhas = PesquisaSql::Envolve(QStringLiteral("SELECT * FROM ("),
                                              sql,
                                              QStringLiteral(") T"));
    auto vincula = [&] {
        for (const auto &[nome, valor] : parametros)
            Query->setParam(nome, valor);
    };
    const QString ordem = orderField.trimmed();
    if (!ordem.isEmpty()) {
        // The ordering names the column as the server does ("nome" for an unquoted NOME).
        Query->setSql(linhas);
        // ColunaServidor is handed Query with the unordered statement and its parameters in place;
        // the ordering is added afterwards, and the final text is set and bound below.
        vincula();
        PesquisaSql::SubstituiOrderBy(linhas, PesquisaSql::ColunaServidor(*Query, ordem));
    }
    Query->setSql(linhas);
    vincula();
    AbreQuery();

    // The number of columns is known only after opening. `resultField` counts from 1, so with
    // three columns both 0 and 4 throw. The count is read for the message before Query is closed.
    if (resultField < 1 || resultField > Query->fieldCount()) {
        const int colunas = Query->fieldCount();
        Query->close();
        throw erp::Error(
            QStringLiteral("Coluna de resultado %1 inexistente na pesquisa (%2 colunas).")
                .arg(resultField)
                .arg(colunas));
    }

    AplicaEstilo(style);
    // The field list comes from Query, so it is filled only after the opening.
    if (m_dialogoPesquisa) {
        QStringList remover;
        if (m_ocultaRowid)
            remover << QStringLiteral("ROWID");
        PreencheCampos(defaultField, defaultOperator, remover, true);
    }

    erp::Value resultado;
    try {
        // OK alone is not enough: a failed search can leave Query closed and one without hits
        // leaves it empty, and either way the result stays Null. The value has to be read before
        // the close below.
        if (showModal() == erp::ui::Result::Ok && Query->isActive() && !Query->isEmpty())
            resultado = Query->field(resultField - 1).value();
    } catch (...) {
        // Closes Query before passing the error on, as the normal way out does.
        Query->close();
        throw;
    }
    Query->close();
    return resultado;
}
