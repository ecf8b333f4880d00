/*
 * Runs the detail window in which one price release is typed, looked up and checked, working on
 * the current row of a dataset it is handed and does not own. Typing goes from a control through
 * its link to the row by `escreveCampo` and `grava`, and the row's signals bring it back to the
 * controls by `mostraCampos`, with `m_mostrando` keeping the two from feeding each other. Leaving
 * a key edit turns the typed code into keys and names, suggests price table and payment condition,
 * and refreshes the table price. `Acompanha` must run before anything that reads the row.
 * `FormShow` then sets which controls are open, and when an order has left a release in
 * `vLiberacaoTelaPedido` it fills the row from that through the same exit methods.
 */
#include "price_release/U_LiberacaoPrecoDetalhe.h"

#include "price_release/LiberacaoPrecoCalculo.h"
#include "price_release/LiberacaoPrecoSql.h"
#include "price_release/U_LiberacaoPreco.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/U_PesquisaGlobal5.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "ui/Dialogs.h"
#include "ui/Handlers.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QToolButton>

using erp::Value;
using erp::db::DataSetState;
using erp::db::Query;
using erp::ui::Icon;
using erp::ui::Result;

TF_LiberacaoPrecoDetalhe *F_LiberacaoPrecoDetalhe = nullptr;

namespace {

// These two colours tell the user whether an edit can be typed in: `CorJanela` goes with an open
// edit, `CorBotao` with a locked one. `pintaEdit` takes the colour and the lock as separate
// arguments, so callers must pass a matching pair.
const QColor CorJanela(Qt::white);
const QColor CorBotao(0xF0, 0xF0, 0xF0);

void aviso(const QString &texto)
{
    erp::ui::messageDlg(texto, Icon::Warning, {Result::Ok});
}

void erro(const QString &texto)
{
    erp::ui::messageDlg(texto, Icon::Error, {Result::Ok});
}

// True for a changed row and for a new one. The callers use it before clearing fields, because
// `grava` would otherwise put a row that is only being looked at into edit.
bool editando(const Query &q)
{
    return q.state() == DataSetState::Edit || q.state() == DataSetState::Insert;
}

// Several field names carry accents, such as "Preço Liberado", and are looked up by name. Decoding
// the literal as UTF-8 keeps those names and the messages intact.
QString S(const char *texto)
{
    return QString::fromUtf8(texto);
}

} // namespace

// Sets up links, exits, buttons and keys once; no row is touched here, as the dataset only arrives
// with `Acompanha`. `Q_Entidade` has the window as its parent and is deleted with it.
TF_LiberacaoPrecoDetalhe::TF_LiberacaoPrecoDetalhe(QObject *owner)
    : TCF_LiberacaoPrecoDetalhe(owner)
{
    Q_Entidade = new Query(&DataBase(), this);
    Q_Entidade->setObjectName(QStringLiteral("Q_Entidade"));
    Q_Entidade->setSqlText(QStringLiteral(
        "SELECT ID_ENTIDADE FROM NUVRA_VEN.ENTIDADE WHERE CODIGO_ENTIDADE = :CODIGO_ENTIDADE"));

    // Each link ties a control to a field name and a kind that decides how its text is converted.
    // `Exibe` edits only show what the row holds, such as names found from a code, and never write
    // back.
    liga(DBEdit3, QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE"), Tipo::Texto);
    liga(DBEdit10, QStringLiteral("Representante"), Tipo::Exibe);
    liga(DBEdit1, QStringLiteral("CODIGO_ENTIDADE_CLIENTE"), Tipo::Texto);
    liga(DBEdit11, QStringLiteral("Cliente"), Tipo::Exibe);
    liga(cxDBCheckBox2, QStringLiteral("REDE"), Tipo::Marca);
    liga(DBEdit5, S("Número Tabela"), Tipo::Texto);
    liga(DBEdit12, S("Tabela Preço"), Tipo::Exibe);
    liga(DBEdit6, QStringLiteral("CODIGO_CONDICAO_PAGAMENTO"), Tipo::Texto);
    liga(DBEdit13, S("Condição Pagamento"), Tipo::Exibe);
    liga(DBEdit2, QStringLiteral("CODIGO_PRODUTO"), Tipo::Texto);
    liga(DBEdit14, QStringLiteral("Produto"), Tipo::Exibe);
    liga(AdrockDBDateTimeEdit1, QStringLiteral("Data"), Tipo::Data);
    liga(DBEdit9, QStringLiteral("PESO_MINIMO_LIBERACAO"), Tipo::Numero);
    liga(DBEdit15, S("Preço Anterior"), Tipo::Exibe);
    liga(DBEdit4, S("Preço Liberado"), Tipo::Numero);
    liga(cxDBCheckBox3, QStringLiteral("VENDA_LIBERADA"), Tipo::Marca);
    liga(DBEdit16, QStringLiteral("PRECO_CUSTO_ANTERIOR"), Tipo::Exibe);
    liga(DBEdit7, QStringLiteral("PRECO_CUSTO_LIBERADO"), Tipo::Numero);
    liga(cxDBCheckBox1, QStringLiteral("ALTERA_PRECO_CUSTO"), Tipo::Marca);
    liga(DBEdit8, QStringLiteral("COMISSAO"), Tipo::Numero);
    liga(AdrockDBCheckBox1, QStringLiteral("ALTERA_COMISSAO"), Tipo::Marca);
    liga(DBEdit17, S("Usuário Liberação"), Tipo::Exibe);

    // Exits do the lookups that typing leaves undone: while a code is typed only the code field
    // changes, and its key and name follow when the edit is left.
    setExitHandler(DBEdit3, [this] { DBEdit3Exit(); });
    setExitHandler(DBEdit1, [this] { DBEdit1Exit(); });
    setExitHandler(DBEdit5, [this] { DBEdit5Exit(); });
    setExitHandler(DBEdit6, [this] { DBEdit6Exit(); });
    setExitHandler(DBEdit2, [this] { DBEdit2Exit(); });
    setExitHandler(AdrockDBDateTimeEdit1, [this] { AdrockDBDateTimeEdit1Exit(); });
    setExitHandler(DBEdit9, [this] { DBEdit9Exit(); });
    setExitHandler(DBEdit4, [this] { DBEdit4Exit(); });
    erp::ui::bind(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    erp::ui::bind(SpeedButton8, &QToolButton::clicked, this, [this] { SpeedButton8Click(); });
    erp::ui::bind(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    erp::ui::bind(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    erp::ui::bind(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    erp::ui::bind(AdrockDBCheckBox1, &QCheckBox::clicked, this, [this] {
        AdrockDBCheckBox1Click();
    });
    erp::ui::bind(cxDBCheckBox1, &QCheckBox::clicked, this, [this] { cxDBCheckBox1Click(); });

    setKeyPreview(true);
    // The form sees keys before its controls do, so one handler serves the five key edits by
    // asking which of them has the focus. The key is passed by reference, which lets the lookup
    // consume it.
    onKeyDown = [this](int &key, Qt::KeyboardModifiers) {
        QWidget *ativo = activeControl();
        if (ativo == DBEdit3)
            DBEdit3KeyDown(key);
        else if (ativo == DBEdit1)
            DBEdit1KeyDown(key);
        else if (ativo == DBEdit5)
            DBEdit5KeyDown(key);
        else if (ativo == DBEdit6)
            DBEdit6KeyDown(key);
        else if (ativo == DBEdit2)
            DBEdit2KeyDown(key);
    };
    onCreate = [this] { FormCreate(); };
    onShow = [this] { FormShow(); };
    onClose = [this](erp::ui::CloseAction &action) { FormClose(action); };
}

TF_LiberacaoPrecoDetalhe::~TF_LiberacaoPrecoDetalhe()
{
    // The global is cleared only when it still points here, so destroying one window cannot wipe
    // the pointer to another that has taken its place.
    if (F_LiberacaoPrecoDetalhe == this)
        F_LiberacaoPrecoDetalhe = nullptr;
}

// --- the release row ---------------------------------------------------------------------------

void TF_LiberacaoPrecoDetalhe::Acompanha(Query &Liberacoes)
{
    // Only the address is kept, so the dataset must outlive its use here. Four signals lead to the
    // same repaint, since a move, a changed value, a new layout or a change of state can each
    // alter what the controls should show.
    m_linhas = &Liberacoes;
    // While `m_mostrando` is set the signal is ignored: either a repaint is already running or the
    // user is typing, and a repaint would replace the text under the cursor.
    auto mostra = [this] {
        if (!m_mostrando)
            mostraCampos();
    };
    connect(&Liberacoes, &Query::currentChanged, this, mostra);
    connect(&Liberacoes, &Query::rowChanged, this, mostra);
    connect(&Liberacoes, &Query::layoutReset, this, mostra);
    connect(&Liberacoes, &Query::stateChanged, this, mostra);
}

Query &TF_LiberacaoPrecoDetalhe::Linha() const
{
    // Every access to the row by reference comes through here, so a window used before `Acompanha`
    // fails with a clear message and not on a null pointer.
    if (!m_linhas)
        throw erp::Error(QStringLiteral("A janela de liberação de preço não tem lista."));
    return *m_linhas;
}

Value TF_LiberacaoPrecoDetalhe::valor(const QString &campo) const
{
    return Linha().fieldByName(campo).value();
}

// The one way this window writes to the row. It opens the row for editing when needed, so calling
// it on a row that is only shown starts a change; callers that must not do so test `editando`
// first. The controls are repainted at once, which lets an exit method called next read the new
// code from its edit.
void TF_LiberacaoPrecoDetalhe::grava(const QString &campo, const Value &v)
{
    Query &q = Linha();
    if (!editando(q))
        q.edit();
    q.fieldByName(campo).setValue(v);
    // A new row tells nobody of its changes: the edits follow it here.
    if (!m_mostrando)
        mostraCampos();
}

// Tells "nothing entered" from "something to look up". Blank text and any form of zero count as
// empty, so "000" becomes 0 and gives true. Text that is no number, such as "abc", gives a null
// code and false, so the exit goes on to look it up and refuse it.
bool TF_LiberacaoPrecoDetalhe::vazioOuZero(const QLineEdit *edit) const
{
    const QString texto = edit->text().trimmed();
    if (texto.isEmpty())
        return true;
    const Value n = liberacao_preco::CodigoNumerico(Value(texto));
    return !n.isNull() && n.toDouble() == 0;
}

// Turns the code a user types into the internal entity key, or null when no entity has that code.
// The query is shared by agent and client, so it is closed first to run again with the new
// parameter.
Value TF_LiberacaoPrecoDetalhe::idEntidade(const Value &codigo)
{
    Q_Entidade->close();
    Q_Entidade->setParam(QStringLiteral("CODIGO_ENTIDADE"), liberacao_preco::CodigoNumerico(codigo));
    Q_Entidade->open();
    return Q_Entidade->isEmpty() ? Value()
                                 : Q_Entidade->fieldByName(QStringLiteral("ID_ENTIDADE")).value();
}

// Registers the control for `mostraCampos` and, unless it is an `Exibe` edit, connects it to
// `escreveCampo`. `textEdited` and `clicked` come only from the user, not from `setText` or
// `setChecked`, so a repaint is not taken for input.
void TF_LiberacaoPrecoDetalhe::liga(QWidget *controle, const QString &campo, Tipo tipo)
{
    m_ligacoes.push_back({controle, campo, tipo});
    // The lambdas capture this copy by value. A reference into `m_ligacoes` would dangle once a
    // later `push_back` moved the vector's elements.
    const Ligacao l = m_ligacoes.back();
    if (auto *e = qobject_cast<QLineEdit *>(controle); e && tipo != Tipo::Exibe)
        connect(e, &QLineEdit::textEdited, this, [this, l] {
            erp::ui::guard([&] { escreveCampo(l); });
        });
    if (auto *c = qobject_cast<QCheckBox *>(controle))
        connect(c, &QCheckBox::clicked, this, [this, l] {
            erp::ui::guard([&] { escreveCampo(l); });
        });
}

// Copies the row into every linked control. With no dataset, an inactive one or no current row,
// the edits go blank and the boxes are unticked.
void TF_LiberacaoPrecoDetalhe::mostraCampos()
{
    m_mostrando = true;
    const Query *q = m_linhas;
    // A row being inserted may have no record number yet, so the Insert state alone is enough for
    // it to count as a row.
    const bool temLinha = q && q->isActive()
                          && (q->recNo() >= 0 || q->state() == DataSetState::Insert);
    for (const Ligacao &l : m_ligacoes) {
        const erp::db::Field *f = temLinha ? m_linhas->findField(l.campo) : nullptr;
        if (auto *c = qobject_cast<QCheckBox *>(l.controle)) {
            const QSignalBlocker bloqueio(c);
            // Only a value whose text is exactly "1" ticks the box; null, 0 and a missing field
            // leave it clear.
            c->setChecked(f && f->value().toString() == QStringLiteral("1"));
            continue;
        }
        QString texto;
        if (f && l.tipo == Tipo::Data)
            texto = f->isNull()
                        ? QString()
                        : erp::formatDateTime(QStringLiteral("dd/mm/yyyy"), f->asDateTime());
        else if (f)
            texto = f->displayText();
        // Setting equal text again would still move the cursor to the end and drop the selection
        // and undo history, so unchanged edits are left alone.
        if (auto *e = qobject_cast<QLineEdit *>(l.controle); e && e->text() != texto)
            e->setText(texto);
    }
    m_mostrando = false;
}

// Turns what the control holds into a value of the field's kind and stores it at each keystroke.
// Emptied text stores null. Number or date text that cannot be read also stores null, so a
// half-typed date leaves the field null until it is complete.
void TF_LiberacaoPrecoDetalhe::escreveCampo(const Ligacao &ligacao)
{
    if (!m_linhas || !m_linhas->isActive())
        return;
    Value v;
    if (auto *c = qobject_cast<QCheckBox *>(ligacao.controle)) {
        v = Value(c->isChecked() ? 1 : 0);
    } else if (auto *e = qobject_cast<QLineEdit *>(ligacao.controle)) {
        const QString texto = e->text().trimmed();
        double numero = 0;
        // `Numero` and `Data` have their own parsing. The default branch asks the field's type
        // instead, because a code may sit in a numeric or a text column: "12" goes into a numeric
        // one as a number and into a text one as typed.
        switch (ligacao.tipo) {
        case Tipo::Numero:
            if (!texto.isEmpty() && erp::parseFloat(texto, numero))
                v = Value(numero);
            break;
        case Tipo::Data:
            if (const QDate dia = QDate::fromString(texto, QStringLiteral("dd/MM/yyyy"));
                dia.isValid())
                v = Value(dia);
            break;
        default:
            if (texto.isEmpty())
                break;
            if (const erp::db::FieldType t = m_linhas->fieldByName(ligacao.campo).dataType();
                t == erp::db::FieldType::Integer || t == erp::db::FieldType::Real) {
                // A code that is no number stays in the edit only: its exit refuses it.
                v = liberacao_preco::CodigoNumerico(Value(texto));
                // Returning here leaves the row with the code it had before, while the edit keeps
                // the typed text.
                if (v.isNull())
                    return;
            } else {
                v = Value(texto);
            }
            break;
        }
    }
    // What is being typed stays as typed: the row's formatted value shows again on the next move.
    m_mostrando = true;
    // The guard resets the flag even when `grava` throws. Left set, it would stop the window from
    // following the row.
    const auto fim = qScopeGuard([this] { m_mostrando = false; });
    grava(ligacao.campo, v);
}

// Sets only read-only and background; enabling is left to the caller. The two differ here: a
// read-only edit can still take the focus, a disabled one cannot.
void TF_LiberacaoPrecoDetalhe::pintaEdit(QWidget *edit, bool editavel, const QColor &cor)
{
    if (auto *e = qobject_cast<QLineEdit *>(edit))
        e->setReadOnly(!editavel);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, cor);
    edit->setPalette(p);
}

// --- key exits ---------------------------------------------------------------------------------

void TF_LiberacaoPrecoDetalhe::DBEdit3Exit()
{
    // Resolves the agent in two steps, typed code to entity and entity to `CODIGO_REPRESENTANTE`,
    // since an entity may exist without being an agent. The search runs only when
    // `RegistroAlterado` reports a change. `erp::abort` has to leave the method, as the lines
    // after it count on a key having been found.
    Query &q = Linha();
    if (vazioOuZero(DBEdit3)) {
        // An emptied agent leaves no agent behind.
        if (editando(q)
            && !(valor(QStringLiteral("CODIGO_REPRESENTANTE")).isNull()
                 && valor(QStringLiteral("Representante")).isNull())) {
            grava(QStringLiteral("CODIGO_REPRESENTANTE"), Value());
            grava(QStringLiteral("Representante"), Value());
        }
    } else if (RegistroAlterado(&q)) {
        const Value id = idEntidade(Value(DBEdit3->text().trimmed()));
        const Value representante = id.isNull()
                                        ? Value()
                                        : BuscaValorChave(QStringLiteral("NUVRA_FIN.REPRESENTANTE"),
                                                          QStringLiteral("CODIGO_REPRESENTANTE"),
                                                          QStringLiteral("ID_ENTIDADE"),
                                                          QString(),
                                                          id);
        if (representante.isNull()) {
            aviso(S("Representante não cadastrado!"));
            erp::abort();
        }
        grava(QStringLiteral("CODIGO_REPRESENTANTE"), representante);
        grava(QStringLiteral("Representante"),
              BuscaValorChave(QStringLiteral("NUVRA_VEN.ENTIDADE"),
                              QStringLiteral("FANTASIA"),
                              QStringLiteral("ID_ENTIDADE"),
                              QString(),
                              id));
        if (EntidadeAtiva(id.toDouble()) == 0) {
            erro(S("Atenção! Esse Agente encontra-se inativado no Sistema. Verificar o Cadastro "
                   "de Entidades! "));
            erp::abort();
        }
    }
    // Runs after either branch, because agent and client may be filled in any order; it does
    // nothing until both are there.
    SugereTabelaCondicaoPadrao();
}

void TF_LiberacaoPrecoDetalhe::DBEdit1Exit()
{
    // Works as `DBEdit3Exit` does, with the client's table and fields: code to entity, entity to
    // `CODIGO_CLIENTE`, then the trade name for display. Emptying the edit clears the key and the
    // name together, so neither outlives the other.
    Query &q = Linha();
    if (vazioOuZero(DBEdit1)) {
        if (editando(q)
            && !(valor(QStringLiteral("CODIGO_CLIENTE")).isNull()
                 && valor(QStringLiteral("Cliente")).isNull())) {
            grava(QStringLiteral("CODIGO_CLIENTE"), Value());
            grava(QStringLiteral("Cliente"), Value());
        }
    } else if (RegistroAlterado(&q)) {
        const Value id = idEntidade(Value(DBEdit1->text().trimmed()));
        const Value cliente = id.isNull() ? Value()
                                          : BuscaValorChave(QStringLiteral("NUVRA_FIN.CLIENTE"),
                                                            QStringLiteral("CODIGO_CLIENTE"),
                                                            QStringLiteral("ID_ENTIDADE"),
                                                            QString(),
                                                            id);
        if (cliente.isNull()) {
            aviso(S("Cliente não cadastrado!"));
            erp::abort();
        }
        grava(QStringLiteral("CODIGO_CLIENTE"), cliente);
        grava(QStringLiteral("Cliente"),
              Value(BuscaValorChave(QStringLiteral("NUVRA_VEN.ENTIDADE"),
                                    QStringLiteral("FANTASIA"),
                                    QStringLiteral("ID_ENTIDADE"),
                                    QString(),
                                    id)
                        .toString()));
        if (EntidadeAtiva(id.toDouble()) == 0) {
            erro(S("Atenção! Esse Cliente encontra-se inativado no Sistema. Verificar o Cadastro "
                   "de Entidades! "));
            erp::abort();
        }
    }
    SugereTabelaCondicaoPadrao();
}

// Called from both the agent and the client exit, so the suggestion comes with whichever is
// entered last. The table goes first because the conditions are searched by the table key it has
// just stored.
void TF_LiberacaoPrecoDetalhe::SugereTabelaCondicaoPadrao()
{
    if (vazioOuZero(DBEdit3) || vazioOuZero(DBEdit1))
        return;
    SugereTabelaPreco();
    SugereCondicaoPagamento();
}

// Looks for a table among the client's own, and only then among the agent's. Cancelled tables are
// left out, a null `CANCELADO` counting as not cancelled. A table found for the client replaces
// the one in the row.
void TF_LiberacaoPrecoDetalhe::SugereTabelaPreco()
{
    const bool porEmpresa = F_LiberacaoPreco && F_LiberacaoPreco->TabelaPrecoDescentralizada();
    Query q(&DataBase());
    QString texto = S(R"(SELECT T.SEQUENCIAL_TABELA_PRECO, T.NUMERO_TABELA, T.DESCRICAO
  FROM NUVRA_FIN.CLIENTE_TABELA_PRECO C
  JOIN NUVRA_VEN.TABELA_PRECO T ON T.SEQUENCIAL_TABELA_PRECO = C.SEQUENCIAL_TABELA_PRECO
 WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE
   AND COALESCE(T.CANCELADO, 0) <> 1)");
    // The company clause and its parameter are added under the same test, here and below, so the
    // statement never has a parameter without a value or a value without a parameter.
    if (porEmpresa)
        texto += QStringLiteral("\n AND T.CODIGO_EMPRESA = :CODIGO_EMPRESA                    ");
    // The default table comes first, then the lowest key, and only the first row is used. With
    // tables 4 (`PADRAO` 0) and 7 (`PADRAO` 1) the row gets 7; with no default among them it gets
    // 4.
    texto += QStringLiteral("\n ORDER BY COALESCE(C.PADRAO,0) DESC, T.SEQUENCIAL_TABELA_PRECO      "
                            "                   ");
    q.setSqlText(texto);
    q.setParam(QStringLiteral("CODIGO_CLIENTE"), valor(QStringLiteral("CODIGO_CLIENTE")));
    if (porEmpresa)
        q.setParam(QStringLiteral("CODIGO_EMPRESA"), valor(QStringLiteral("CODIGO_EMPRESA")));
    q.open();
    // Key, number and description are written together from one record, so the number shown always
    // belongs to the key stored.
    auto toma = [this](Query &t) {
        grava(QStringLiteral("SEQUENCIAL_TABELA_PRECO"),
              t.fieldByName(QStringLiteral("SEQUENCIAL_TABELA_PRECO")).value());
        grava(S("Número Tabela"), t.fieldByName(QStringLiteral("NUMERO_TABELA")).value());
        grava(S("Tabela Preço"), t.fieldByName(QStringLiteral("DESCRICAO")).value());
    };
    if (!q.isEmpty())
        toma(q);
    // The agent's tables are tried only when the row still has no table number, so they never
    // replace the client's table or one already entered.
    if (!valor(S("Número Tabela")).toString().isEmpty()
        || valor(QStringLiteral("CODIGO_REPRESENTANTE")).isNull())
        return;
    Query a(&DataBase());
    texto = S(R"(SELECT T.SEQUENCIAL_TABELA_PRECO, T.NUMERO_TABELA, T.DESCRICAO,
       COUNT(*) OVER () AS QUANTIDADE
  FROM NUVRA_VEN.TABELA_PRECO_REPRESENTANTE R
  JOIN NUVRA_VEN.TABELA_PRECO T ON T.SEQUENCIAL_TABELA_PRECO = R.SEQUENCIAL_TABELA_PRECO
 WHERE R.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE
   AND COALESCE(T.CANCELADO, 0) <> 1)");
    if (porEmpresa)
        texto += QStringLiteral("\n AND T.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    a.setSqlText(texto);
    a.setParam(QStringLiteral("CODIGO_REPRESENTANTE"),
               valor(QStringLiteral("CODIGO_REPRESENTANTE")));
    if (porEmpresa)
        a.setParam(QStringLiteral("CODIGO_EMPRESA"), valor(QStringLiteral("CODIGO_EMPRESA")));
    a.open();
    // `COUNT(*) OVER ()` puts the total on every record, so the first one tells whether the choice
    // is clear. One table is taken; with two or more nothing is suggested and the user has to
    // choose.
    if (!a.isEmpty() && a.fieldByName(QStringLiteral("QUANTIDADE")).asInteger() == 1)
        toma(a);
}

// Asks first for all conditions allowed to this client and table. Exactly one is taken as it is;
// with none or several, the statement is built again with its flag set and the first record of
// that result is used. If, say, three are allowed, the second search decides. When it finds
// nothing the row keeps its condition.
void TF_LiberacaoPrecoDetalhe::SugereCondicaoPagamento()
{
    auto abre = [this](Query &q, bool principal) {
        // `ORDER BY 2` sorts by the second column of the text from `TextoCondicoesPermitidas`, so
        // changing that select list also changes which condition comes first.
        q.setSqlText(liberacao_preco::TextoCondicoesPermitidas(principal)
                     + QStringLiteral("\n ORDER BY 2"));
        q.setParam(QStringLiteral("CODIGO_CLIENTE"), valor(QStringLiteral("CODIGO_CLIENTE")));
        q.setParam(QStringLiteral("SEQUENCIAL_TABELA_PRECO"),
                   valor(QStringLiteral("SEQUENCIAL_TABELA_PRECO")));
        q.open();
    };
    Query q(&DataBase());
    abre(q, false);
    Query principal(&DataBase());
    Query *escolhida = &q;
    if (q.recordCount() != 1) {
        abre(principal, true);
        escolhida = &principal;
    }
    if (escolhida->isEmpty())
        return;
    escolhida->first();
    // As the code is written by program, no exit of `DBEdit6` runs here; description and key
    // therefore have to be stored along with it.
    grava(QStringLiteral("CODIGO_CONDICAO_PAGAMENTO"),
          escolhida->fieldByName(QStringLiteral("CODIGO_CONDICAO_PAGAMENTO")).value());
    grava(S("Condição Pagamento"), escolhida->fieldByName(QStringLiteral("DESCRICAO")).value());
    grava(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"),
          escolhida->fieldByName(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO")).value());
}

void TF_LiberacaoPrecoDetalhe::DBEdit5Exit()
{
    // Looks the number up again only after a change, and then lets the table decide what else may
    // be entered. An unknown number stops before anything is stored.
    const QString texto = DBEdit5->text().trimmed();
    if (texto.isEmpty() || texto == QStringLiteral("0") || !RegistroAlterado(&Linha()))
        return;
    const bool porEmpresa = F_LiberacaoPreco && F_LiberacaoPreco->TabelaPrecoDescentralizada();
    Query q(&DataBase());
    QString sql = QStringLiteral(
        "SELECT SEQUENCIAL_TABELA_PRECO, DESCRICAO, TIPO_PRECO, "
        "COALESCE(VARIACAO_UNIDADE_VENDIDA, 0) VARIACAO_UNIDADE_VENDIDA\n"
        "  FROM NUVRA_VEN.TABELA_PRECO\n WHERE NUMERO_TABELA = :NUMERO_TABELA");
    if (porEmpresa)
        sql += QStringLiteral(" AND CODIGO_EMPRESA = :CODIGO_EMPRESA ");
    // Should several tables share the number, the order makes the lowest key win every time. In
    // the per-company mode the search is limited to the row's own company.
    q.setSqlText(sql + QStringLiteral("\n ORDER BY SEQUENCIAL_TABELA_PRECO"));
    q.setParam(QStringLiteral("NUMERO_TABELA"), liberacao_preco::CodigoNumerico(Value(texto)));
    if (porEmpresa)
        q.setParam(QStringLiteral("CODIGO_EMPRESA"), valor(QStringLiteral("CODIGO_EMPRESA")));
    q.open();
    if (q.isEmpty()) {
        aviso(S("Tabela de preço não cadastrada!"));
        erp::abort();
    }
    grava(QStringLiteral("SEQUENCIAL_TABELA_PRECO"),
          q.fieldByName(QStringLiteral("SEQUENCIAL_TABELA_PRECO")).value());
    grava(S("Tabela Preço"), q.fieldByName(QStringLiteral("DESCRICAO")).value());
    // A table of type "UN" takes no payment condition, so its edit is closed and any condition in
    // the row is cleared. Likewise the quantity is shown only for a table whose
    // `VARIACAO_UNIDADE_VENDIDA` is 1.
    HabilitaCondicaoPagamento(q.fieldByName(QStringLiteral("TIPO_PRECO")).asString().trimmed()
                              != QStringLiteral("UN"));
    ExibeQuantidadePrevista(q.fieldByName(QStringLiteral("VARIACAO_UNIDADE_VENDIDA")).asInteger()
                            == 1);
}

// Closing the condition also empties code, description and key, so a condition from the previous
// table cannot stay hidden in the row. The read-only state set here is what
// `CarregaLiberacaoTelaPedido` tests before it writes a condition.
void TF_LiberacaoPrecoDetalhe::HabilitaCondicaoPagamento(bool Habilita)
{
    if (!Habilita) {
        grava(QStringLiteral("CODIGO_CONDICAO_PAGAMENTO"), Value());
        grava(S("Condição Pagamento"), Value());
        grava(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), Value());
    }
    pintaEdit(DBEdit6, Habilita, Habilita ? CorJanela : CorBotao);
    SpeedButton4->setEnabled(Habilita);
    CondicaoAtiva = Habilita;
}

// Splits showing from changing: panel and `m_quantidadeExibida` always follow `Exibe`, while the
// row is touched only when `AjustaLinha` is set and the row is already being edited. `FormShow`
// relies on this to show a stored release without altering it.
void TF_LiberacaoPrecoDetalhe::ExibeQuantidadePrevista(bool Exibe, bool AjustaLinha)
{
    if (F_LiberacaoPreco)
        F_LiberacaoPreco->Panel2->setVisible(Exibe);
    m_quantidadeExibida = Exibe;
    if (!AjustaLinha || !m_linhas || !editando(*m_linhas))
        return;
    // A hidden quantity is emptied, so that one typed for another table is not saved where the
    // user cannot see it.
    if (!Exibe)
        grava(QStringLiteral("PESO_MINIMO_LIBERACAO"), Value());
    grava(QStringLiteral("VARIACAO_UNIDADE_VENDIDA"), Value(Exibe ? 1 : 0));
}

void TF_LiberacaoPrecoDetalhe::DBEdit2Exit()
{
    // An emptied code clears product key and name, but only in a row being edited. Otherwise the
    // code is read from the row, searched, and its key used to fetch the description. Unlike the
    // agent and client exits, this one searches each time, without asking `RegistroAlterado`.
    if (vazioOuZero(DBEdit2)) {
        if (editando(Linha()) && !valor(QStringLiteral("SEQUENCIAL_PRODUTO")).isNull()) {
            grava(QStringLiteral("SEQUENCIAL_PRODUTO"), Value());
            grava(QStringLiteral("Produto"), Value());
        }
    } else {
        const Value codigo = liberacao_preco::CodigoNumerico(
            valor(QStringLiteral("CODIGO_PRODUTO")));
        const Value produto = codigo.isNull()
                                  ? Value()
                                  : BuscaValorChave(QStringLiteral("NUVRA_VEN.PRODUTO"),
                                                    QStringLiteral("SEQUENCIAL_PRODUTO"),
                                                    QStringLiteral("CODIGO_PRODUTO"),
                                                    QString(),
                                                    codigo);
        if (produto.isNull()) {
            aviso(S("Produto não cadastrado!"));
            erp::abort();
        }
        grava(QStringLiteral("SEQUENCIAL_PRODUTO"), produto);
        grava(QStringLiteral("Produto"),
              BuscaValorChave(QStringLiteral("NUVRA_VEN.PRODUTO"),
                              QStringLiteral("DESCRICAO"),
                              QStringLiteral("SEQUENCIAL_PRODUTO"),
                              QString(),
                              produto));
    }
    // The product is part of what the table price depends on, so the price is fetched again each
    // time the product is left.
    AdrockDBDateTimeEdit1Exit();
}

void TF_LiberacaoPrecoDetalhe::DBEdit6Exit()
{
    // Three steps: an emptied code clears the condition, a changed one is turned into key and
    // description, and whatever key results must be allowed for the client and table.
    const QString codigo = DBEdit6->text().trimmed();
    if (codigo.isEmpty() || codigo == QStringLiteral("0")) {
        // An emptied condition leaves no condition behind.
        if (editando(Linha())) {
            grava(QStringLiteral("CODIGO_CONDICAO_PAGAMENTO"), Value());
            if (!valor(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO")).isNull())
                grava(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), Value());
            if (!valor(S("Condição Pagamento")).isNull())
                grava(S("Condição Pagamento"), Value());
        }
        return;
    }
    if (RegistroAlterado(&Linha())) {
        const Value condicao = BuscaValorChave(QStringLiteral("NUVRA_VEN.CONDICAO_PAGAMENTO"),
                                               QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"),
                                               QStringLiteral("CODIGO_CONDICAO_PAGAMENTO"),
                                               QString(),
                                               Value(codigo));
        // An unknown code is not refused at this point: it stores a null key and a null
        // description, and the check below has the last word.
        grava(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), condicao);
        grava(S("Condição Pagamento"),
              condicao.isNull() ? Value()
                                : BuscaValorChave(QStringLiteral("NUVRA_VEN.CONDICAO_PAGAMENTO"),
                                                  QStringLiteral("DESCRICAO"),
                                                  QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"),
                                                  QString(),
                                                  condicao));
    }
    // Stands outside the `RegistroAlterado` test, so a condition is also checked when it was not
    // just typed. A refusal clears all three condition fields before stopping, leaving no half of
    // it in the row.
    if (!liberacao_preco::CondicaoPermitida(valor(QStringLiteral("CODIGO_CLIENTE")),
                                            valor(QStringLiteral("SEQUENCIAL_TABELA_PRECO")),
                                            valor(
                                                QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO")))) {
        aviso(
            S("Esta Condição de Pagamento não está cadastrada para a tabela de preço informada !"));
        grava(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), Value());
        grava(S("Condição Pagamento"), Value());
        grava(QStringLiteral("CODIGO_CONDICAO_PAGAMENTO"), Value());
        erp::abort();
    }
}

void TF_LiberacaoPrecoDetalhe::AdrockDBDateTimeEdit1Exit()
{
    // A changed release keeps the table price it was stored with.
    if (!m_linhas || m_linhas->state() != DataSetState::Insert)
        return;
    // A hidden quantity counts as 0, so the price search does not depend on a value the user
    // cannot see.
    const double quantidade = QuantidadeExibida()
                                  ? valor(QStringLiteral("PESO_MINIMO_LIBERACAO")).toDouble()
                                  : 0;
    const auto preco
        = liberacao_preco::PrecoTabelaLiberacao(valor(QStringLiteral("SEQUENCIAL_TABELA_PRECO")),
                                                valor(QStringLiteral("SEQUENCIAL_PRODUTO")),
                                                valor(QStringLiteral(
                                                    "SEQUENCIAL_CONDICAO_PAGAMENTO")),
                                                quantidade);
    // Without a table price for this combination the earlier prices stay. This is also the normal
    // way out while product or table is still to be filled in.
    if (!preco)
        return;
    // Old price, old cost and the release flag come from one price record and replace what the row
    // held. A null flag is stored as 0, so the tick box has a definite value.
    grava(S("Preço Anterior"), Value(preco->PRECO));
    grava(QStringLiteral("PRECO_CUSTO_ANTERIOR"), Value(preco->PRECO_CUSTO));
    grava(QStringLiteral("VENDA_LIBERADA"),
          Value(preco->VENDA_LIBERADA.isNull() ? qint64(0) : preco->VENDA_LIBERADA.toInt()));
}

// The minimum quantity is an argument of the price search, so a new quantity can lead to another
// table price.
void TF_LiberacaoPrecoDetalhe::DBEdit9Exit()
{
    AdrockDBDateTimeEdit1Exit();
}

void TF_LiberacaoPrecoDetalhe::DBEdit4Exit()
{
    // Warns early when the released price lies below the table price and outside the user's bands;
    // it neither changes the row nor stops the user. From 10.00 down to 9.00 is checked, while
    // 10.00 or more passes without a question.
    if (!F_LiberacaoPreco)
        return;
    const double anterior = valor(S("Preço Anterior")).toDouble();
    const double liberado = valor(S("Preço Liberado")).toDouble();
    if (!(anterior > liberado))
        return;
    // The right to go outside the bands is passed as a function, so it is read only if
    // `DecideFaixa` asks for it.
    const auto r = liberacao_preco::DecideFaixa(anterior,
                                                liberado,
                                                F_LiberacaoPreco->FaixasUsuario(),
                                                [] { return F_LiberacaoPreco->PermiteForaFaixa(); });
    if (r.decisao == liberacao_preco::Decisao::Recusada)
        aviso(r.mensagem);
}

// --- keys and lookups --------------------------------------------------------------------------

namespace {

// F3 stands for a click on the lookup button beside the edit. A disabled button blocks the key
// too, so locking the buttons also closes this way in. The key is zeroed before the click, so it
// is already consumed when the lookup opens.
void teclaPesquisa(int &Key, QToolButton *botao)
{
    if (Key == Qt::Key_F3 && botao->isEnabled()) {
        Key = 0;
        botao->click();
    }
}

} // namespace

void TF_LiberacaoPrecoDetalhe::DBEdit3KeyDown(int &Key)
{
    teclaPesquisa(Key, SpeedButton2);
}

void TF_LiberacaoPrecoDetalhe::DBEdit1KeyDown(int &Key)
{
    teclaPesquisa(Key, SpeedButton8);
}

void TF_LiberacaoPrecoDetalhe::DBEdit5KeyDown(int &Key)
{
    teclaPesquisa(Key, SpeedButton3);
}

void TF_LiberacaoPrecoDetalhe::DBEdit6KeyDown(int &Key)
{
    teclaPesquisa(Key, SpeedButton4);
}

void TF_LiberacaoPrecoDetalhe::DBEdit2KeyDown(int &Key)
{
    teclaPesquisa(Key, SpeedButton1);
}

// Common course of the five lookups: `abre` shows the list, and the chosen code is treated as if
// it had been typed and the edit left. Nothing chosen gives null and leaves the row as it was.
void TF_LiberacaoPrecoDetalhe::pesquisa(QLineEdit *edit,
                                        const QString &campo,
                                        const std::function<Value()> &abre,
                                        const std::function<void()> &sai)
{
    const Value escolhido = PesquisaNoCampo(*this, edit, abre);
    if (escolhido.isNull())
        return;
    grava(campo, escolhido);
    // The exit methods read the code from the edit's text, so the edit has to show the chosen
    // value before `sai` runs.
    mostraCampos();
    sai();
}

void TF_LiberacaoPrecoDetalhe::SpeedButton2Click()
{
    // The join limits the list to entities registered as agents, which is the same condition
    // `DBEdit3Exit` checks, so a chosen code is not refused as unregistered.
    pesquisa(
        DBEdit3,
        QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE"),
        [] {
            return F_PesquisaGlobal5
                ->Open(S(R"(SELECT E.CODIGO_ENTIDADE AS "Código", E.FANTASIA AS "Nome Fantasia"
  FROM NUVRA_VEN.V_ENTIDADE E
  JOIN NUVRA_FIN.REPRESENTANTE R ON R.ID_ENTIDADE = E.ID_ENTIDADE)"),
                       1,
                       2,
                       3,
                       pgWordSearch);
        },
        [this] { DBEdit3Exit(); });
}

void TF_LiberacaoPrecoDetalhe::SpeedButton8Click()
{
    // Without an agent the lookup lists nothing.
    pesquisa(
        DBEdit1,
        QStringLiteral("CODIGO_ENTIDADE_CLIENTE"),
        [this] {
            return F_PesquisaGlobal5
                ->Open(S(R"(SELECT DISTINCT E.CODIGO_ENTIDADE AS "Código", E.FANTASIA AS "Fantasia",
       E.RAZAO_SOCIAL AS "Razão Social", E.CNPJ AS "CNPJ"
  FROM NUVRA_VEN.V_ENTIDADE E
  JOIN NUVRA_FIN.CLIENTE C ON C.ID_ENTIDADE = E.ID_ENTIDADE
  JOIN NUVRA_FIN.CLIENTE_REPRESENTANTE CR ON CR.CODIGO_CLIENTE = C.CODIGO_CLIENTE
 WHERE CR.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE
 ORDER BY 2)"),
                       {{QStringLiteral("CODIGO_REPRESENTANTE"),
                         valor(QStringLiteral("CODIGO_REPRESENTANTE"))}},
                       1,
                       2,
                       3,
                       pgWordSearch);
        },
        [this] { DBEdit1Exit(); });
}

void TF_LiberacaoPrecoDetalhe::SpeedButton3Click()
{
    pesquisa(
        DBEdit5,
        S("Número Tabela"),
        [this] {
            // Lists the agent's tables that are not cancelled. Text and parameter list grow
            // together in the per-company mode. The company is the one selected in the list
            // window, while `DBEdit5Exit` searches with the row's own, so the two need to agree
            // for the chosen number to be found.
            QString sql = S(R"(SELECT T.NUMERO_TABELA AS "Número Tabela", T.DESCRICAO AS "Descrição"
  FROM NUVRA_VEN.TABELA_PRECO T
  JOIN NUVRA_VEN.TABELA_PRECO_REPRESENTANTE TR ON TR.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO
 WHERE TR.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE
   AND COALESCE(T.CANCELADO, 0) <> 1)");
            QList<QPair<QString, Value>> parametros{
                {QStringLiteral("CODIGO_REPRESENTANTE"),
                 valor(QStringLiteral("CODIGO_REPRESENTANTE"))}};
            if (F_LiberacaoPreco && F_LiberacaoPreco->TabelaPrecoDescentralizada()) {
                sql += QStringLiteral("\n   AND T.CODIGO_EMPRESA = :CODIGO_EMPRESA");
                parametros.append(
                    {QStringLiteral("CODIGO_EMPRESA"), F_LiberacaoPreco->EmpresaSelecionada()});
            }
            return F_PesquisaGlobal5->Open(sql, parametros, 1, 1, 3, pgWordSearch);
        },
        [this] { DBEdit5Exit(); });
}

void TF_LiberacaoPrecoDetalhe::SpeedButton4Click()
{
    pesquisa(
        DBEdit6,
        QStringLiteral("CODIGO_CONDICAO_PAGAMENTO"),
        [this] {
            // Uses the same text as the suggestion in `SugereCondicaoPagamento`, so list and
            // suggestion draw on the same conditions. The outer `DISTINCT` covers only description
            // and code, so conditions differing in other columns appear once.
            return F_PesquisaGlobal5
                ->Open(QStringLiteral("SELECT DISTINCT X.DESCRICAO AS \"") + S("Descrição")
                           + QStringLiteral("\", X.CODIGO_CONDICAO_PAGAMENTO AS \"") + S("Código")
                           + QStringLiteral("\"\n  FROM (")
                           + liberacao_preco::TextoCondicoesPermitidas(false)
                           + QStringLiteral(") X"),
                       {{QStringLiteral("CODIGO_CLIENTE"), valor(QStringLiteral("CODIGO_CLIENTE"))},
                        {QStringLiteral("SEQUENCIAL_TABELA_PRECO"),
                         valor(QStringLiteral("SEQUENCIAL_TABELA_PRECO"))}},
                       2,
                       1,
                       3,
                       pgWordSearch);
        },
        [this] { DBEdit6Exit(); });
}

void TF_LiberacaoPrecoDetalhe::SpeedButton1Click()
{
    pesquisa(
        DBEdit2,
        QStringLiteral("CODIGO_PRODUTO"),
        [this] {
            // Offers only products that have an item in the row's price table. While the row has
            // no table key the comparison is with null, which matches nothing, so the list stays
            // empty.
            return F_PesquisaGlobal5
                ->Open(S(R"(SELECT P.CODIGO_PRODUTO AS "Código", P.DESCRICAO AS "Descrição"
  FROM NUVRA_VEN.PRODUTO P
 WHERE EXISTS (SELECT 1 FROM NUVRA_VEN.ITEM_PRECO I
                WHERE I.SEQUENCIAL_TABELA_PRECO = :SEQUENCIAL_TABELA_PRECO
                  AND I.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO))"),
                       {{QStringLiteral("SEQUENCIAL_TABELA_PRECO"),
                         valor(QStringLiteral("SEQUENCIAL_TABELA_PRECO"))}},
                       1,
                       2,
                       1,
                       pgWordSearch);
        },
        [this] { DBEdit2Exit(); });
}

// --- switches ------------------------------------------------------------------------------------

void TF_LiberacaoPrecoDetalhe::AdrockDBCheckBox1Click()
{
    // Clicks count only between `FormShow` and an accepted close. The link made by `liga` stores
    // the tick itself; this method looks after the commission that depends on it.
    if (!Ativo)
        return;
    if (AdrockDBCheckBox1->isChecked()) {
        // Enabling comes before the focus, since a disabled edit cannot take it.
        DBEdit8->setEnabled(true);
        pintaEdit(DBEdit8, true, CorJanela);
        setActiveControl(DBEdit8);
    } else {
        DBEdit8->setEnabled(false);
        pintaEdit(DBEdit8, false, CorBotao);
        // Without its tick the commission goes back to 0, so no value stays behind in a closed
        // edit. The test keeps a click from opening a row that is not being edited.
        if (m_linhas && editando(*m_linhas))
            grava(QStringLiteral("COMISSAO"), Value(0));
    }
}

void TF_LiberacaoPrecoDetalhe::cxDBCheckBox1Click()
{
    // Same rule as for the commission, applied to the released cost price: a tick opens the edit
    // and gives it the focus, no tick closes it and puts the cost back to 0.
    if (!Ativo)
        return;
    if (cxDBCheckBox1->isChecked()) {
        DBEdit7->setEnabled(true);
        pintaEdit(DBEdit7, true, CorJanela);
        setActiveControl(DBEdit7);
    } else {
        DBEdit7->setEnabled(false);
        pintaEdit(DBEdit7, false, CorBotao);
        if (m_linhas && editando(*m_linhas))
            grava(QStringLiteral("PRECO_CUSTO_LIBERADO"), Value(0));
    }
}

// --- show and close ------------------------------------------------------------------------------

void TF_LiberacaoPrecoDetalhe::trancaChaves(bool tranca)
{
    // Locks the keys by making them read-only, not by disabling them. Enabling each one first
    // undoes the state in which `CarregaLiberacaoTelaPedido` leaves them when the window was last
    // opened from an order.
    for (QLineEdit *e :
         {DBEdit3, DBEdit1, DBEdit5, DBEdit6, DBEdit2, DBEdit9, AdrockDBDateTimeEdit1}) {
        e->setEnabled(true);
        pintaEdit(e, !tranca, tranca ? CorBotao : CorJanela);
    }
    for (QToolButton *b : {SpeedButton2, SpeedButton8, SpeedButton3, SpeedButton4, SpeedButton1})
        b->setEnabled(!tranca);
}

void TF_LiberacaoPrecoDetalhe::FormShow()
{
    TF_DetailGrid5::FormShow();
    Query &q = Linha();
    // An opening from an order item left its own new button off.
    B_Novo->setEnabled(true);
    Novo1->setEnabled(true);
    // The keys of a stored release are fixed, so they are open only when the row is not in Edit.
    // This must come before `CondicaoAtiva`, which is taken from the read-only state set here.
    trancaChaves(q.state() == DataSetState::Edit);
    CondicaoAtiva = !DBEdit6->isReadOnly();
    Ativo = true;
    const bool alterando = editando(q);
    const bool comissao = valor(QStringLiteral("ALTERA_COMISSAO")).toString()
                          == QStringLiteral("1");
    DBEdit8->setEnabled(comissao);
    pintaEdit(DBEdit8, comissao, comissao ? CorJanela : CorBotao);
    // A commission left over without its tick is reset to 0, but only in a row already being
    // edited; merely showing a release must not begin a change. The cost price below follows the
    // same rule.
    if (comissao)
        setActiveControl(DBEdit8);
    else if (alterando && valor(QStringLiteral("COMISSAO")).toDouble() != 0)
        grava(QStringLiteral("COMISSAO"), Value(0));
    const bool custo = valor(QStringLiteral("ALTERA_PRECO_CUSTO")).toString()
                       == QStringLiteral("1");
    DBEdit7->setEnabled(custo);
    pintaEdit(DBEdit7, custo, custo ? CorJanela : CorBotao);
    if (custo)
        setActiveControl(DBEdit7);
    else if (alterando && valor(QStringLiteral("PRECO_CUSTO_LIBERADO")).toDouble() != 0)
        grava(QStringLiteral("PRECO_CUSTO_LIBERADO"), Value(0));
    // Showing a stored release changes nothing of it, its quantity neither (on any table): only a
    // new row or a change of table empties a quantity the table does not use.
    ExibeQuantidadePrevista(valor(QStringLiteral("VARIACAO_UNIDADE_VENDIDA")).toDouble() == 1,
                            q.state() == DataSetState::Insert);
    // A waiting entry means the window was opened for an order item. It is loaded after the
    // general setup because it closes controls that the lines above have just opened.
    if (!vLiberacaoTelaPedido.empty())
        CarregaLiberacaoTelaPedido();
    // A release bound to an order item is changed from its item, never from the list.
    const bool daLista = F_LiberacaoPreco && F_LiberacaoPreco->isVisible()
                         && !valor(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).isNull();
    for (QFrame *p : {PanelChaves, PanelQuantidade, PanelPrecos})
        p->setEnabled(!daLista);
    // For a new row this takes the focus back from the commission or cost edit, as entry starts
    // with the agent. In a changed row the agent is read-only, so an earlier choice of focus
    // stands.
    if (DBEdit3->isEnabled() && !DBEdit3->isReadOnly() && DBEdit3->isVisibleTo(this))
        setActiveControl(DBEdit3);
    // A last repaint brings controls and row together, including the case where nothing above
    // wrote to the row.
    mostraCampos();
}

// Fills the row with the release an order item has prepared. A stored release takes only the new
// price. A new one is entered as a user would do it, each code written and its exit called, so
// keys, names and checks come from the same code as manual entry. An exit that aborts ends the
// loading at that point.
void TF_LiberacaoPrecoDetalhe::CarregaLiberacaoTelaPedido()
{
    // Works on a copy, so the values stay the same through all the exits below, whatever happens
    // to the list meanwhile.
    const TLiberacaoTelaPedido r = vLiberacaoTelaPedido.front();
    Query &q = Linha();
    // In the order's record 0 stands for "no key"; it is stored as null, so 0 gives null and 15
    // gives 15. `FormShow` relies on the null to tell whether a release is bound to an item.
    auto chave = [](double v) { return v == 0 ? Value() : Value(v); };
    if (q.state() == DataSetState::Edit) {
        grava(S("Preço Liberado"), Value(r.PRECO_LIBERADO));
    } else {
        // The company goes in first, because the table searches started by the exits below read it
        // from the row.
        grava(QStringLiteral("CODIGO_EMPRESA"), Value(r.CODIGO_EMPRESA));
        grava(QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE"), Value(r.CODIGO_REPRESENTANTE));
        DBEdit3Exit();
        grava(QStringLiteral("CODIGO_ENTIDADE_CLIENTE"), Value(r.CODIGO_CLIENTE));
        DBEdit1Exit();
        // Comes after the client's exit, which may already have suggested a table; the order's own
        // number then replaces the suggestion.
        grava(S("Número Tabela"), r.NUMERO_TABELA.isEmpty() ? Value() : Value(r.NUMERO_TABELA));
        DBEdit5Exit();
        grava(QStringLiteral("CODIGO_PRODUTO"), Value(r.CODIGO_PRODUTO));
        DBEdit2Exit();
        grava(S("Preço Anterior"), Value(r.PRECO_ANTERIOR));
        grava(S("Preço Liberado"), Value(r.PRECO_LIBERADO));
        grava(QStringLiteral("Data"), r.DATA.isValid() ? Value(r.DATA) : Value());
        grava(QStringLiteral("COMISSAO"), Value(r.COMISSAO));
        grava(QStringLiteral("ALTERA_COMISSAO"), Value(r.ALTERA_COMISSAO));
        grava(QStringLiteral("PRECO_CUSTO_ANTERIOR"), Value(r.PRECO_CUSTO_ANTERIOR));
        grava(QStringLiteral("PRECO_CUSTO_LIBERADO"), Value(r.PRECO_CUSTO_LIBERADO));
        grava(QStringLiteral("ALTERA_PRECO_CUSTO"), Value(r.ALTERA_PRECO_CUSTO));
        grava(QStringLiteral("VENDA_LIBERADA"), Value(r.VENDA_LIBERADA));
        grava(QStringLiteral("LIBERADO_PRECO_FORA_ALCADA"), Value(r.LIBERADO_PRECO_FORA_ALCADA));
        grava(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), chave(r.SEQUENCIAL_ITEM_PEDIDO));
        // `DBEdit5Exit` has made this edit read-only if the table takes no condition, and writing
        // one now would bring back what it cleared. Otherwise the order's condition replaces the
        // suggested one and goes through the usual check.
        if (!DBEdit6->isReadOnly()) {
            grava(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"),
                  chave(r.SEQUENCIAL_CONDICAO_PAGAMENTO));
            grava(QStringLiteral("CODIGO_CONDICAO_PAGAMENTO"),
                  r.CODIGO_CONDICAO_PAGAMENTO.isEmpty() ? Value()
                                                        : Value(r.CODIGO_CONDICAO_PAGAMENTO));
            DBEdit6Exit();
        }
        // In a new row this fetches the price again, now with the final condition. If one is found
        // it replaces the old price, old cost and `VENDA_LIBERADA` written above; if not, the
        // order's values stay.
        AdrockDBDateTimeEdit1Exit();
        // The quantity must be in the row before its exit runs, as the price search reads it from
        // there. The band check follows last, so it compares the final pair of prices.
        grava(QStringLiteral("PESO_MINIMO_LIBERACAO"), Value(r.PESO_MINIMO_LIBERACAO));
        DBEdit9Exit();
        DBEdit4Exit();
        // This opening serves one order item, so no further release may be started from it.
        // `FormShow` turns both back on at the next opening.
        B_Novo->setEnabled(false);
        Novo1->setEnabled(false);
    }
    // The order fixes all keys, so the edits are disabled outright and cannot even take the focus;
    // with the buttons off, F3 does nothing either.
    for (QLineEdit *e :
         {DBEdit3, DBEdit1, DBEdit5, DBEdit6, DBEdit2, DBEdit9, AdrockDBDateTimeEdit1}) {
        e->setEnabled(false);
        pintaEdit(e, false, CorBotao);
    }
    for (QToolButton *b : {SpeedButton2, SpeedButton8, SpeedButton3, SpeedButton4, SpeedButton1})
        b->setEnabled(false);
    // The released price and the release tick stay open, being what the user is here to decide.
    DBEdit4->setEnabled(true);
    Label4->setEnabled(true);
    cxDBCheckBox3->setEnabled(true);
}

void TF_LiberacaoPrecoDetalhe::FormClose(erp::ui::CloseAction &Action)
{
    TF_DetailGrid5::FormClose(Action);
    // The base class may refuse the close by setting `None`. The window then stays in use and
    // `Ativo` must remain true, or the two switches would stop reacting to clicks.
    if (Action != erp::ui::CloseAction::None)
        Ativo = false;
}
