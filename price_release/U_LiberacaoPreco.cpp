/*
 * Runs the price-release list: the user picks a company, sees its releases, and creates, changes
 * or deletes them through a detail window. The constructor sets statements and handlers,
 * FormCreate builds the detail window and fills the company combo, and FormShow selects the
 * current company and starts the first search. The current row of Q_Empresa is the shared state:
 * the combo moves it, and searches, parameters and new rows read it through EmpresaSelecionada.
 * New rows get defaults in MainTableAfterInsert, and MainTableBeforePost checks a row before it is
 * stored, stopping the post through recusa.
 */
#include "price_release/U_LiberacaoPreco.h"

#include "price_release/LiberacaoPrecoSql.h"
#include "price_release/U_LiberacaoPrecoDetalhe.h"
#include "price_release/U_LiberacaoPrecoProduto.h"

#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>

#include <memory>

using erp::Value;
using erp::db::DataSetState;
using erp::db::Query;
using erp::ui::Icon;
using erp::ui::Result;

TF_LiberacaoPreco *F_LiberacaoPreco = nullptr;

namespace {

// For text that arrives as a const char pointer, such as field names taken from a loop, where
// QStringLiteral cannot be used. The bytes are read as UTF-8 because many names and messages carry
// accents.
QString S(const char *texto)
{
    return QString::fromUtf8(texto);
}

// Only prepares the query; opening it is left to the caller. The owner deletes it through Qt's
// parent relation, so the pointer needs no delete of its own.
Query *consulta(QObject *dono, const QString &nome, const QString &texto)
{
    auto *q = new Query(&DataBase(), dono);
    q->setObjectName(nome);
    q->setSqlText(texto);
    return q;
}

// A null equals nothing, not even another null. Comparing as numbers lets a code from the combo's
// item data match one from the database even if the two are held in different types.
bool mesmoValor(const Value &a, const Value &b)
{
    return !a.isNull() && !b.isNull() && a.toDouble() == b.toDouble();
}

} // namespace

TF_LiberacaoPreco::TF_LiberacaoPreco(QObject *owner)
    : TCF_LiberacaoPreco(owner)
{
    MainTable->setSql(liberacao_preco::TextoMainTable(false));
    // The base show opens the list before a company is chosen: it opens empty.
    MainTable->setParam(QStringLiteral("CODIGO_EMPRESA"), Value());
    // Rows posted or deleted in MainTable are written by these three statements, as the list
    // itself selects from a subquery over joined tables.
    UPD_MainTable->insertSql = liberacao_preco::TextoInsereLiberacao();
    UPD_MainTable->modifySql = liberacao_preco::TextoAlteraLiberacao();
    UPD_MainTable->deleteSql = liberacao_preco::TextoExcluiLiberacao();
    Q_Empresa = consulta(this, QStringLiteral("Q_Empresa"), liberacao_preco::TextoEmpresas());
    Q_Parametros = consulta(this,
                            QStringLiteral("Q_Parametros"),
                            liberacao_preco::TextoParametros());
    Q_PermissaoUsuario = consulta(this,
                                  QStringLiteral("Q_PermissaoUsuario"),
                                  liberacao_preco::TextoPermissaoUsuario());

    MainTable->afterInsert = [this](Query &) { MainTableAfterInsert(); };
    MainTable->afterOpen = [this](Query &) { MainTableAfterOpen(); };
    MainTable->beforePost = [this](Query &) { MainTableBeforePost(); };
    // New, change, delete and the grid's double click share one handler, which tells them apart by
    // the pointer passed in.
    B_Novo->OnClick = [this] { B_NovoClick(B_Novo); };
    B_Altera->OnClick = [this] { B_NovoClick(B_Altera); };
    B_Exclui->OnClick = [this] { B_NovoClick(B_Exclui); };
    B_Localiza->OnClick = [this] { B_LocalizaClick(); };
    B_Print->OnClick = [this] { B_PrintClick(); };
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    erp::ui::bind(DBGrid1, &erp::ui::Grid::dblClick, this, [this] { B_NovoClick(DBGrid1); });
    erp::ui::bind(DBGrid1, &erp::ui::Grid::titleClicked, this, [this](erp::ui::GridColumn *c) {
        DBGrid1TitleClick(c);
    });
    // Qt sends activated for a choice by the user, even of the entry already shown, and sends it
    // after currentIndexChanged. The company row has therefore already moved when this search
    // runs.
    erp::ui::bind(DBLookupComboBox1, &QComboBox::activated, this, [this] {
        DBLookupComboBox1CloseUp();
    });
    // Whatever moves the combo, from the user or from code, moves the company row and its
    // parameters with it.
    connect(DBLookupComboBox1, &QComboBox::currentIndexChanged, this, [this](int indice) {
        erp::ui::guard([&] {
            // An index of -1 means no entry is chosen, and a closed Q_Empresa has no row to move
            // to; in both cases the present company row stays.
            if (indice < 0 || !Q_Empresa->isActive())
                return;
            Q_Empresa->locate(QStringLiteral("CODIGO_EMPRESA"),
                              {Value::fromVariant(DBLookupComboBox1->itemData(indice))});
            abreParametros();
        });
    });
    onCreate = [this] { FormCreate(); };
    onShow = [this] { FormShow(); };
}

TF_LiberacaoPreco::~TF_LiberacaoPreco()
{
    FormDestroy();
    // Cleared only if it still points to this window, so destroying one instance does not wipe the
    // pointer to another.
    if (F_LiberacaoPreco == this)
        F_LiberacaoPreco = nullptr;
}

void TF_LiberacaoPreco::FormCreate()
{
    TF_EntryGrid5::FormCreate();
    F_LiberacaoPrecoDetalhe = erp::ui::create<TF_LiberacaoPrecoDetalhe>(this);
    F_LiberacaoPrecoDetalhe->Acompanha(*MainTable);
    Q_Empresa->open();
    // Adding the first item to an empty combo makes it current, which would fire the handler that
    // moves the company row and reloads the parameters. The blocker lasts to the end of the
    // function, so the reset to -1 is silent too, and the parameters have to be opened by the
    // explicit call at the end.
    const QSignalBlocker bloqueio(DBLookupComboBox1);
    DBLookupComboBox1->clear();
    const int codigo = Q_Empresa->fieldByName(QStringLiteral("CODIGO_EMPRESA")).index();
    const int nome = Q_Empresa->fieldByName(QStringLiteral("RAZAO_SOCIAL")).index();
    for (int r = 0; r < Q_Empresa->recordCount(); ++r)
        DBLookupComboBox1->addItem(Q_Empresa->valueAt(r, nome).toString(),
                                   Q_Empresa->valueAt(r, codigo).toVariant());
    DBLookupComboBox1->setCurrentIndex(-1);
    abreParametros();
}

void TF_LiberacaoPreco::FormShow()
{
    TF_EntryGrid5::FormShow();
    // The company must be chosen before the search, because the search takes its company from the
    // row this call moves to. The base show comes earlier still and meets the empty list prepared
    // in the constructor.
    SelecionaEmpresa(EmpresaAtual());
    B_Localiza->Click();
}

void TF_LiberacaoPreco::FormDestroy()
{
    TF_EntryGrid5::FormDestroy();
    delete F_LiberacaoPrecoDetalhe;
    // Nulled because B_NovoClick and recusa test this pointer before using it, and because
    // deleting a null pointer is harmless if the function runs again from the destructor.
    F_LiberacaoPrecoDetalhe = nullptr;
}

// Returns false and changes nothing when the company is not among the combo's entries, which are
// the ones the session user is permitted.
bool TF_LiberacaoPreco::SelecionaEmpresa(const Value &Empresa)
{
    for (int i = 0; i < DBLookupComboBox1->count(); ++i)
        if (mesmoValor(Value::fromVariant(DBLookupComboBox1->itemData(i)), Empresa)) {
            // Qt sends no change signal when the index is set to its present value, so the
            // parameters are reopened by hand in that case. Otherwise the signal handler moves the
            // company row and reloads them.
            if (DBLookupComboBox1->currentIndex() == i)
                abreParametros();
            else
                DBLookupComboBox1->setCurrentIndex(i);
            return true;
        }
    return false;
}

// Gives null while there is no company row. Used as a parameter, that null matches no release and
// no parameter row, so the list comes up empty instead of failing.
Value TF_LiberacaoPreco::EmpresaSelecionada() const
{
    return Q_Empresa->isActive() && !Q_Empresa->isEmpty()
               ? Q_Empresa->fieldByName(QStringLiteral("CODIGO_EMPRESA")).value()
               : Value();
}

void TF_LiberacaoPreco::abreParametros()
{
    Q_Parametros->close();
    Q_Parametros->setParam(QStringLiteral("CODIGO_EMPRESA"), EmpresaSelecionada());
    Q_Parametros->open();
}

// A company without a parameter row counts as not decentralised, the same as a stored 0 or null.
bool TF_LiberacaoPreco::TabelaPrecoDescentralizada() const
{
    return Q_Parametros->isActive() && !Q_Parametros->isEmpty()
           && Q_Parametros->fieldByName(QStringLiteral("TABELA_PRECO_DESCENTRALIZADA")).asInteger()
                  == 1;
}

// Only records the wish; the list changes at the next B_LocalizaClick. m_estreita is what the next
// search should show, while m_textoEstreito is what the statement now in MainTable does show.
void TF_LiberacaoPreco::Estreita(const Value &Id)
{
    m_estreita = true;
    m_idEstreito = Id;
}

void TF_LiberacaoPreco::Alarga()
{
    m_estreita = false;
    m_idEstreito = Value();
}

// After Estreita with id 57, the flags differ, so the narrowed text is set and both parameters are
// bound. A second search finds the flags equal and keeps the text. After Alarga they differ again
// and the company's full list returns, in its default order.
void TF_LiberacaoPreco::B_LocalizaClick()
{
    TF_EntryGrid5::B_LocalizaClick();
    MainTable->close();
    // The narrowed text replaces the company's only while narrowing: a title-click sort of the
    // company's list stays.
    if (m_estreita != m_textoEstreito) {
        MainTable->setSql(liberacao_preco::TextoMainTable(m_estreita));
        m_textoEstreito = m_estreita;
    }
    MainTable->prepare();
    MainTable->setParam(QStringLiteral("CODIGO_EMPRESA"), EmpresaSelecionada());
    // This parameter exists only in the narrowed text, so it is bound only then, and after the
    // text has been set.
    if (m_estreita)
        MainTable->setParam(QStringLiteral("ID_LIBERACAO_PRECO"), m_idEstreito);
    MainTable->open();
}

void TF_LiberacaoPreco::DBLookupComboBox1CloseUp()
{
    B_LocalizaClick();
    abreParametros();
}

// A double click on the grid acts as the change button. Deleting also requires its button to be
// enabled at the time of the call.
void TF_LiberacaoPreco::B_NovoClick(QObject *Sender)
{
    if (!F_LiberacaoPrecoDetalhe)
        return;
    if (Sender == B_Novo)
        F_LiberacaoPrecoDetalhe->NovoRegistro(*MainTable);
    else if (Sender == B_Altera || Sender == DBGrid1)
        F_LiberacaoPrecoDetalhe->AlteraRegistro(*MainTable);
    else if (Sender == B_Exclui && B_Exclui->isEnabled())
        F_LiberacaoPrecoDetalhe->ExcluiRegistro(*MainTable, true, 0);
}

// Fills a new row in two stages: fixed defaults for every release, then, under one billing method,
// the parties and terms of the company's latest release. The id is taken when the row is begun,
// not when it is posted, and the date comes from the server rather than from the workstation.
void TF_LiberacaoPreco::MainTableAfterInsert()
{
    Query &m = *MainTable;
    auto grava = [&m](const QString &campo, const Value &v) { m.fieldByName(campo).setValue(v); };
    grava(QStringLiteral("ID_LIBERACAO_PRECO"),
          Value(ProximoSequencial(QStringLiteral("NUVRA_VEN.SQ_LIBERACAO_PRECO"))));
    grava(QStringLiteral("CODIGO_EMPRESA"), EmpresaSelecionada());
    grava(QStringLiteral("Data"), Value(DataServidor().date()));
    grava(QStringLiteral("ALTERA_COMISSAO"), Value(0));
    grava(QStringLiteral("ALTERA_PRECO_CUSTO"), Value(0));
    grava(QStringLiteral("VENDA_LIBERADA"), Value(0));
    grava(QStringLiteral("LIBERADO_PRECO_FORA_ALCADA"), Value(0));
    grava(S("Usuário Liberação"), Value(UsuarioBanco()));
    grava(QStringLiteral("REDE"), Value(0));
    // Under any other method the new row keeps just the defaults above.
    if (BuscaConfig(QStringLiteral("calculo_faturamento")).toString() != QStringLiteral("METODO_C"))
        return;
    Query ultima(&DataBase());
    ultima.setSqlText(liberacao_preco::TextoUltimaLiberacao());
    ultima.setParam(QStringLiteral("CODIGO_EMPRESA"), EmpresaSelecionada());
    ultima.open();
    if (ultima.isEmpty())
        return;
    // Internal keys, visible codes and names are copied together. The names come from joins and
    // would stay blank if only the keys were set, and the check before posting looks at the codes
    // as well as the keys. Product, prices, quantity and commission are left for the user.
    for (const char *campo : {"CODIGO_REPRESENTANTE",
                              "CODIGO_CLIENTE",
                              "SEQUENCIAL_TABELA_PRECO",
                              "SEQUENCIAL_CONDICAO_PAGAMENTO",
                              "CODIGO_ENTIDADE_REPRESENTANTE",
                              "Representante",
                              "CODIGO_ENTIDADE_CLIENTE",
                              "Cliente",
                              "Número Tabela",
                              "Tabela Preço",
                              "Condição Pagamento",
                              "CODIGO_CONDICAO_PAGAMENTO"})
        grava(S(campo), ultima.fieldByName(S(campo)).value());
}

void TF_LiberacaoPreco::MainTableAfterOpen()
{
    TF_EntryGrid5::MainTableAfterOpen();
    // The names must exist in the full and in the narrowed list alike; both are built from the
    // same select. Prices show four decimals, the commission two.
    for (const char *campo :
         {"Preço Anterior", "Preço Liberado", "PRECO_CUSTO_ANTERIOR", "PRECO_CUSTO_LIBERADO"})
        MainTable->fieldByName(S(campo)).setDisplayFormat(QStringLiteral("##,###,##0.0000"));
    MainTable->fieldByName(QStringLiteral("COMISSAO"))
        .setDisplayFormat(QStringLiteral("##,###,##0.00"));
}

// Shows the message, moves the focus to the field concerned and then aborts. Callers count on it
// not coming back: code after a refusal relies on the tested value being good.
void TF_LiberacaoPreco::recusa(const QString &Texto, Icon Icone, QWidget *Foco)
{
    erp::ui::messageDlg(Texto, Icone, {Result::Ok});
    // The focus moves only to a field that can take it: an enabled one that is not hidden within
    // its own window. Checks without a field of their own pass no widget.
    if (Foco && F_LiberacaoPrecoDetalhe && Foco->isEnabled() && Foco->isVisibleTo(Foco->window()))
        erp::ui::guard([&] { F_LiberacaoPrecoDetalhe->setActiveControl(Foco); });
    erp::abort();
}

std::vector<liberacao_preco::Faixa> TF_LiberacaoPreco::FaixasUsuario() const
{
    return liberacao_preco::FaixasUsuario();
}

// Ties the shared check to this window's own query, which that routine closes and reopens on every
// call.
bool TF_LiberacaoPreco::PermiteForaFaixa()
{
    return liberacao_preco::PermiteForaFaixa(*Q_PermissaoUsuario);
}

// Works through the numbered checks in order and leaves at the first refusal. Values are read from
// the row each time they are needed, so what one step writes is what later steps see; moving a
// step can therefore change the result of another.
void TF_LiberacaoPreco::MainTableBeforePost()
{
    Query &m = *MainTable;
    auto valor = [&m](const QString &campo) { return m.fieldByName(campo).value(); };
    auto grava = [&m](const QString &campo, const Value &v) { m.fieldByName(campo).setValue(v); };
    TF_LiberacaoPrecoDetalhe *detalhe = F_LiberacaoPrecoDetalhe;

    // 1 and 2: the customer and the agent must exist, be active and have been looked up.
    auto entidade =
        [&](const char *codigo, const char *chave, const char *naoCadastrado, const char *inativo) {
            // A blank or zero code, or text that is no number, skips the lookup in the entity
            // table; the test of the key further down then decides.
            const Value v = valor(S(codigo));
            if (!v.isNull() && !v.toString().trimmed().isEmpty()
                && liberacao_preco::CodigoNumerico(v).toDouble() != 0) {
                const Value id = BuscaValorChave(QStringLiteral("nuvra_ven.entidade"),
                                                 QStringLiteral("id_entidade"),
                                                 QStringLiteral("codigo_entidade"),
                                                 QString(),
                                                 liberacao_preco::CodigoNumerico(v));
                if (id.isNull())
                    recusa(S(naoCadastrado), Icon::Warning);
                if (EntidadeAtiva(id.toString().toDouble()) == 0)
                    recusa(S(inativo), Icon::Error);
            }
            // The code and the internal key are separate fields. An existing, active code is still
            // refused while its key is empty, because the key is what gets stored.
            if (valor(S(chave)).isNull())
                recusa(S(naoCadastrado), Icon::Warning);
        };
    entidade("CODIGO_ENTIDADE_CLIENTE",
             "CODIGO_CLIENTE",
             "Cliente não cadastrado!",
             "Atenção! Esse Cliente encontra-se inativado no Sistema. Verificar o Cadastro de "
             "Entidades! ");
    entidade("CODIGO_ENTIDADE_REPRESENTANTE",
             "CODIGO_REPRESENTANTE",
             "Representante não cadastrado!",
             "Atenção! Esse Agente encontra-se inativado no Sistema. Verificar o Cadastro de "
             "Entidades! ");
    // 3 and 4: product and released price.
    if (valor(QStringLiteral("SEQUENCIAL_PRODUTO")).isNull())
        recusa(S("Não foi informado o produto. Por favor, verifique!"),
               Icon::Error,
               detalhe ? detalhe->DBEdit2 : nullptr);
    if (valor(S("Preço Liberado")).isNull())
        recusa(S("Não foi informado o Preço Liberado. Por favor, verifique!"),
               Icon::Error,
               detalhe ? detalhe->DBEdit4 : nullptr);
    // No negative figure is stored (and a table price of 0 never divides).
    const struct
    {
        // For each figure: the field to read, the wording used in the message, and the edit that
        // gets the focus. The edit is null when there is no detail window.
        const char *campo;
        const char *nome;
        QLineEdit *edit;
    } figuras[]
        = {{"Preço Liberado", "Preço Liberado", detalhe ? detalhe->DBEdit4 : nullptr},
           {"PRECO_CUSTO_LIBERADO", "Preço Custo Liberado", detalhe ? detalhe->DBEdit7 : nullptr},
           {"COMISSAO", "Comissão", detalhe ? detalhe->DBEdit8 : nullptr},
           {"PESO_MINIMO_LIBERACAO", "Quantidade Prevista", detalhe ? detalhe->DBEdit9 : nullptr}};
    for (const auto &f : figuras)
        if (valor(S(f.campo)).toDouble() < 0)
            recusa(S(f.nome) + S(" não pode ser negativo. Por favor, verifique!"),
                   Icon::Error,
                   f.edit);
    if (valor(QStringLiteral("Data")).isNull())
        recusa(S("Não foi informada a Data. Por favor, verifique!"),
               Icon::Error,
               detalhe ? detalhe->AdrockDBDateTimeEdit1 : nullptr);

    // 5 and 6: the approval bands.
    grava(QStringLiteral("LIBERADO_PRECO_FORA_ALCADA"), Value(0));
    const double anterior = valor(S("Preço Anterior")).toDouble();
    const double liberado = valor(S("Preço Liberado")).toDouble();
    if (anterior > liberado) {
        // With 10.00 lowered to 9.00 the discount is 10 percent, or 1.00. A percentage band from 0
        // to 5 does not hold it, one from 5 to 15 does, and the user's wider right is then not
        // queried at all.
        const auto r = liberacao_preco::DecideFaixa(anterior, liberado, FaixasUsuario(), [this] {
            return PermiteForaFaixa();
        });
        switch (r.decisao) {
        case liberacao_preco::Decisao::DentroDaFaixa:
            // A band that allows the discount settles the release.
            grava(S("Usuário Liberação"), Value(UsuarioBanco()));
            return;
        case liberacao_preco::Decisao::ForaDaFaixa:
            grava(S("Usuário Liberação"), Value(UsuarioBanco()));
            // Set to 1 in this case only. The 0 written before the decision clears a mark left by
            // an earlier save, so a release later brought back to an allowed price does not keep
            // it.
            grava(QStringLiteral("LIBERADO_PRECO_FORA_ALCADA"), Value(1));
            break;
        case liberacao_preco::Decisao::Recusada:
            // recusa ends the post here, so the break after it is not reached.
            recusa(r.mensagem, Icon::Warning);
            break;
        case liberacao_preco::Decisao::SemDesconto:
            break;
        }
    }

    // 7: the table, of the release's company where tables belong to one.
    Query tabela(&DataBase());
    QString texto = S("SELECT /*PRG#295*/ SEQUENCIAL_TABELA_PRECO, DESCRICAO, TIPO_PRECO\n"
                      "  FROM NUVRA_VEN.TABELA_PRECO\n WHERE NUMERO_TABELA = :NUMERO_TABELA");
    const bool porEmpresa = TabelaPrecoDescentralizada();
    // With tables kept per company, the number is searched only among those of the release's
    // company. The parameter is bound under the same condition, because the text contains it only
    // then.
    if (porEmpresa)
        texto += QStringLiteral(" AND CODIGO_EMPRESA = :CODIGO_EMPRESA ");
    tabela.setSqlText(texto);
    // A table number that is no number becomes null, which matches nothing, so it ends in the
    // refusal below instead of a database error.
    tabela.setParam(QStringLiteral("NUMERO_TABELA"),
                    liberacao_preco::CodigoNumerico(valor(S("Número Tabela"))));
    if (porEmpresa)
        tabela.setParam(QStringLiteral("CODIGO_EMPRESA"), valor(QStringLiteral("CODIGO_EMPRESA")));
    tabela.open();
    if (tabela.isEmpty())
        recusa(S("Tabela de Preço não existente ou não permitida para a empresa selecionada! "),
               Icon::Error);

    // 8: the table price of a new release, or of a changed one whose product or table changed.
    const bool variacao = valor(QStringLiteral("VARIACAO_UNIDADE_VENDIDA")).toDouble() == 1;
    // Compares the present value with the one the row was read with, both as text.
    auto mudou = [&m](const char *campo) {
        const erp::db::Field &f = m.fieldByName(S(campo));
        return f.value().toString() != f.oldValue().toString();
    };
    if (m.state() == DataSetState::Insert || mudou("SEQUENCIAL_PRODUTO")
        || mudou("SEQUENCIAL_TABELA_PRECO")) {
        // The quantity counts only for a table that varies by it; for the others 0 is passed.
        const auto preco = liberacao_preco::PrecoTabelaLiberacao(
            valor(QStringLiteral("SEQUENCIAL_TABELA_PRECO")),
            valor(QStringLiteral("SEQUENCIAL_PRODUTO")),
            valor(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO")),
            variacao ? valor(QStringLiteral("PESO_MINIMO_LIBERACAO")).toDouble() : 0);
        // When the table gives no price for the product, the two earlier prices stay as they are
        // in the row.
        if (preco) {
            grava(S("Preço Anterior"), Value(preco->PRECO));
            grava(QStringLiteral("PRECO_CUSTO_ANTERIOR"), Value(preco->PRECO_CUSTO));
        }
    }

    // 9: the payment condition, none on a table of one price.
    Query unico(&DataBase());
    unico.setSqlText(
        S("SELECT /*PRG#295*/ 1 FROM NUVRA_VEN.TABELA_PRECO TP\n"
          " WHERE TP.TIPO_PRECO = 'UN' AND TP.SEQUENCIAL_TABELA_PRECO = :SEQUENCIAL_TABELA_PRECO"));
    unico.setParam(QStringLiteral("SEQUENCIAL_TABELA_PRECO"),
                   valor(QStringLiteral("SEQUENCIAL_TABELA_PRECO")));
    unico.open();
    // A table of type 'UN' has one price for all conditions, so any condition in the row is
    // removed. On the other types an empty condition is refused too, since CondicaoPermitida
    // answers false for a null.
    if (!unico.isEmpty()) {
        grava(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), Value());
    } else if (!liberacao_preco::CondicaoPermitida(valor(QStringLiteral("CODIGO_CLIENTE")),
                                                   valor(QStringLiteral("SEQUENCIAL_TABELA_PRECO")),
                                                   valor(QStringLiteral(
                                                       "SEQUENCIAL_CONDICAO_PAGAMENTO")))) {
        recusa(
            S("Esta Condição de Pagamento não está cadastrada para a tabela de preço informada !"),
            Icon::Warning);
    }

    // 10: a table varying by quantity needs the quantity.
    if (variacao && valor(QStringLiteral("PESO_MINIMO_LIBERACAO")).toDouble() <= 0)
        recusa(S("A Tabela de Preço informada exige que seja informado a Quantidade Prevista. Por "
                 "favor verifique."),
               Icon::Error);
}

void TF_LiberacaoPreco::SpeedButton1Click()
{
    {
        // The inner block destroys the spreadsheet window before the list is read again. Its owner
        // does not delete it a second time, as Qt drops a destroyed child from its parent.
        std::unique_ptr<TF_LiberacaoPrecoProduto> planilha(
            erp::ui::create<TF_LiberacaoPrecoProduto>(this));
        planilha->showModal();
    }
    // Closing and reopening, rather than searching, keeps the present statement and parameters, so
    // a narrowed or sorted list stays that way while showing what the spreadsheet stored.
    MainTable->close();
    MainTable->open();
}

void TF_LiberacaoPreco::B_PrintClick()
{
    // Grid is set to this window's list before the base class handles the print.
    Grid = DBGrid1;
    TF_EntryGrid5::B_PrintClick();
}

void TF_LiberacaoPreco::DBGrid1TitleClick(erp::ui::GridColumn *Column)
{
    // The sort replaces the order within MainTable's statement, which is why B_LocalizaClick sets
    // the text again only when the narrowing changes.
    CliqueTitulo(Column);
}
