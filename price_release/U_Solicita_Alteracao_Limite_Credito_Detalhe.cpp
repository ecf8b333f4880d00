/*
 * Edits one credit-limit request, a row of a dataset the window does not own, beside the
 * customer's credit figures read by its own query. Typing goes into the row through poeCampos, and
 * mostraCampos brings the row back to the widgets; m_mostrando is set while widgets are filled, so
 * that filling them does not write to the row. DadosCliente leaves the customer and origin in
 * m_novo, and FormShow puts them in the row. FormShow then locks widgets by the row's state, and
 * FormClose unlocks them for the next use of the same window.
 */
#include "price_release/U_Solicita_Alteracao_Limite_Credito_Detalhe.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/U_PesquisaGlobal5.h"
#include "frame/U_Datamodule_Library.h"
#include "price_release/SolicitacaoLimiteSql.h"
#include "price_release/U_Solicita_Alteracao_Limite_Credito.h"
#include "ui/Dialogs.h"
#include "ui/Handlers.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolButton>

using erp::Value;
using erp::db::DataSetState;
using erp::db::Query;

// Null before the editor is created and again once it is destroyed, so code that uses the global
// has to allow for both.
TF_Solicita_Alteracao_Limite_Credito_Detalhe *F_Solicita_Alteracao_Limite_Credito_Detalhe = nullptr;

namespace {

const QString kMascaraValor = QStringLiteral("###,###,##0.00");
const QString kMascaraSituacao = QStringLiteral("#,###,###,##0.00");
// Counted in QString's UTF-16 units: a character outside the basic plane, such as an emoji, takes
// two of the 128.
constexpr int kTamanhoMotivo = 128;

// The parent widget owns the label, so the pointer needs no delete; without a name the object name
// stays empty.
QLabel *rotulo(QWidget *pai, const QString &texto, const QString &nome = {})
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(nome);
    return l;
}

// A read-only edit still takes focus and lets its text be selected and copied, which a disabled
// one would not.
QLineEdit *edit(QWidget *pai, const QString &nome, bool somenteLeitura = false)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setReadOnly(somenteLeitura);
    return e;
}

// Starts blank and gets its text when the situation query opens; the minimum width keeps the two
// columns steady whatever the figures.
QLabel *valor(QWidget *pai, const QString &nome)
{
    auto *l = rotulo(pai, QString(), nome);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(110);
    return l;
}

void aviso(const QString &texto)
{
    erp::ui::messageDlg(texto, erp::ui::Icon::Warning, {erp::ui::Result::Ok});
}

// True in Insert as well as Edit. Callers use it to call edit() only on a row not yet being
// changed, so a new row stays an insert.
bool editando(const Query &q)
{
    return q.state() == DataSetState::Edit || q.state() == DataSetState::Insert;
}

// A field that does not exist and a null one both give an empty string. The const_cast is there
// only because findField is not const; nothing is changed. The result is the display text, so a
// display format set on the field shows in it.
QString texto(const Query &q, const char *campo)
{
    const erp::db::Field *f = const_cast<Query &>(q).findField(QString::fromUtf8(campo));
    return f && !f->isNull() ? f->displayText() : QString();
}

} // namespace

// Creates the queries and widgets first and connects handlers last, because the handlers use the
// member pointers, which have no value until they are assigned here.
TF_Solicita_Alteracao_Limite_Credito_Detalhe::TF_Solicita_Alteracao_Limite_Credito_Detalhe(
    QObject *owner)
    : TF_DetailGrid5(owner)
{
    setName(QStringLiteral("F_Solicita_Alteracao_Limite_Credito_Detalhe"));
    setCaption(QStringLiteral("Detalhes Solicitação de Limite de Crédito"));
    Q_Situacao_Cliente = new Query(&DataBase(), this);
    Q_Situacao_Cliente->setObjectName(QStringLiteral("Q_Situacao_Cliente"));
    Q_Situacao_Cliente->setSqlText(TextoSituacaoClienteSolicitacao());
    Q_Cliente = new Query(&DataBase(), this);
    Q_Cliente->setObjectName(QStringLiteral("Q_Cliente"));
    Q_Cliente->setSqlText(TextoClienteSolicitacao());

    auto *gbCliente = new QGroupBox(QStringLiteral("Cliente"), this);
    gbCliente->setObjectName(QStringLiteral("gbCliente"));
    auto *cliente = new QGridLayout(gbCliente);
    cliente->addWidget(rotulo(gbCliente, QStringLiteral("Código ")), 0, 0);
    DBE_Codigo = edit(gbCliente, QStringLiteral("DBE_Codigo"));
    cliente->addWidget(DBE_Codigo, 0, 1);
    B_ProcuraCliente = new QToolButton(gbCliente);
    B_ProcuraCliente->setObjectName(QStringLiteral("B_ProcuraCliente"));
    B_ProcuraCliente->setText(QStringLiteral("..."));
    cliente->addWidget(B_ProcuraCliente, 0, 2);
    lblCGC = rotulo(gbCliente, QStringLiteral("CNPJ "), QStringLiteral("lblCGC"));
    cliente->addWidget(lblCGC, 0, 3);
    DBE_CGC = edit(gbCliente, QStringLiteral("DBE_CGC"), true);
    cliente->addWidget(DBE_CGC, 0, 4);
    lblRazaoSocial = rotulo(gbCliente,
                            QStringLiteral("Razão Social "),
                            QStringLiteral("lblRazaoSocial"));
    cliente->addWidget(lblRazaoSocial, 1, 0);
    DBE_RazaoSocial = edit(gbCliente, QStringLiteral("DBE_RazaoSocial"), true);
    cliente->addWidget(DBE_RazaoSocial, 1, 1, 1, 4);
    cliente->addWidget(rotulo(gbCliente, QStringLiteral("Nome Fantasia ")), 2, 0);
    DBE_NomeFantasia = edit(gbCliente, QStringLiteral("DBE_NomeFantasia"), true);
    cliente->addWidget(DBE_NomeFantasia, 2, 1, 1, 4);
    cliente->setColumnStretch(4, 1);
    Cliente->addWidget(gbCliente);

    auto *pedido = new QWidget(this);
    pedido->setObjectName(QStringLiteral("pnlSolicitacao"));
    auto *linhas = new QGridLayout(pedido);
    linhas->addWidget(rotulo(pedido, QStringLiteral("Valor Solicitado")), 0, 0);
    DBE_ValorSolicitado = edit(pedido, QStringLiteral("DBE_ValorSolicitado"));
    DBE_ValorSolicitado->setAlignment(Qt::AlignRight);
    DBE_ValorSolicitado->setMaximumWidth(160);
    linhas->addWidget(DBE_ValorSolicitado, 0, 1, Qt::AlignLeft);
    linhas->addWidget(rotulo(pedido, QStringLiteral("Motivo")), 1, 0, Qt::AlignTop);
    DBM_Motivo = new QPlainTextEdit(pedido);
    DBM_Motivo->setObjectName(QStringLiteral("DBM_Motivo"));
    DBM_Motivo->setMaximumHeight(70);
    linhas->addWidget(DBM_Motivo, 1, 1);
    linhas->setColumnStretch(1, 1);
    Cliente->addWidget(pedido);

    auto *baixo = new QWidget(this);
    auto *grupos = new QHBoxLayout(baixo);
    grupos->setContentsMargins(0, 0, 0, 0);
    gbSituacaoCliente = new QGroupBox(QStringLiteral("Situação do Cliente"), baixo);
    gbSituacaoCliente->setObjectName(QStringLiteral("gbSituacaoCliente"));
    // A group box takes no focus by default; this policy goes with FormShow, which makes the box
    // the active control for an existing request.
    gbSituacaoCliente->setFocusPolicy(Qt::ClickFocus);
    auto *situacao = new QGridLayout(gbSituacaoCliente);
    situacao->addWidget(rotulo(gbSituacaoCliente, QStringLiteral("Cliente")), 0, 1, Qt::AlignRight);
    lblRede = rotulo(gbSituacaoCliente, QStringLiteral("Rede"), QStringLiteral("lblRede"));
    situacao->addWidget(lblRede, 0, 2, Qt::AlignRight);
    // Holds the addresses of the label members, not their values, because the labels do not exist
    // yet when the table is built; the loop below creates them and stores them through these
    // pointers.
    struct Linha
    {
        const char *titulo;
        const char *nome;
        QLabel **cliente;
        QLabel **rede;
    };
    const Linha linhasSituacao[] = {
        {"Saldo", "Saldo", &lblSaldoC, &lblSaldoR},
        {"Débito", "Debito", &lblDebitoC, &lblDebitoR},
        {"Limite Crédito", "LimiteCredito", &lblLimiteCreditoC, &lblLimiteCreditoR},
        {"Tolerância Categ.", "Tolerancia", &lblToleranciaC, &lblToleranciaR},
        {"Limite p/ Pedido", "LimitePedido", &lblLimitePedidoC, &lblLimitePedidoR},
        {"Pedidos Pendentes", "Pendentes", &lblPendentesC, &lblPendentesR},
    };
    // Row 0 holds the column titles, so the six lines take rows 1 to 6 and n ends at 7, the row
    // where the description goes across all three columns.
    int n = 1;
    for (const Linha &l : linhasSituacao) {
        // The name builds both object names: "Saldo" gives lblSaldoC for the customer and
        // lblSaldoR for the network column.
        const QString nome = QString::fromUtf8(l.nome);
        situacao->addWidget(rotulo(gbSituacaoCliente, QString::fromUtf8(l.titulo)), n, 0);
        *l.cliente = valor(gbSituacaoCliente, QStringLiteral("lbl") + nome + QLatin1Char('C'));
        *l.rede = valor(gbSituacaoCliente, QStringLiteral("lbl") + nome + QLatin1Char('R'));
        situacao->addWidget(*l.cliente, n, 1);
        situacao->addWidget(*l.rede, n, 2);
        ++n;
    }
    lblDescricaoSituacao = rotulo(gbSituacaoCliente,
                                  QString(),
                                  QStringLiteral("lblDescricaoSituacao"));
    lblDescricaoSituacao->setWordWrap(true);
    situacao->addWidget(lblDescricaoSituacao, n, 0, 1, 3);
    grupos->addWidget(gbSituacaoCliente, 1);

    gbEstaSolicitacao = new QGroupBox(QStringLiteral("Esta Solicitação"), baixo);
    gbEstaSolicitacao->setObjectName(QStringLiteral("gbEstaSolicitacao"));
    auto *esta = new QGridLayout(gbEstaSolicitacao);
    esta->addWidget(rotulo(gbEstaSolicitacao, QStringLiteral("Situação")), 0, 0);
    lblSituacao = rotulo(gbEstaSolicitacao, QString(), QStringLiteral("lblSituacao"));
    QFont negrito = lblSituacao->font();
    negrito.setBold(true);
    lblSituacao->setFont(negrito);
    esta->addWidget(lblSituacao, 0, 1, 1, 2);
    esta->addWidget(rotulo(gbEstaSolicitacao, QStringLiteral("Solicitado Por")), 1, 0);
    lblSolicitadoPor = rotulo(gbEstaSolicitacao, QString(), QStringLiteral("lblSolicitadoPor"));
    esta->addWidget(lblSolicitadoPor, 1, 1);
    lblDataSolicitacao = rotulo(gbEstaSolicitacao, QString(), QStringLiteral("lblDataSolicitacao"));
    esta->addWidget(lblDataSolicitacao, 1, 2);
    esta->addWidget(rotulo(gbEstaSolicitacao, QStringLiteral("Aprovado Por")), 2, 0);
    lblAprovadoPor = rotulo(gbEstaSolicitacao, QString(), QStringLiteral("lblAprovadoPor"));
    esta->addWidget(lblAprovadoPor, 2, 1, 1, 2);
    esta->addWidget(rotulo(gbEstaSolicitacao, QStringLiteral("Origem")), 3, 0);
    lblOrigem = rotulo(gbEstaSolicitacao, QString(), QStringLiteral("lblOrigem"));
    esta->addWidget(lblOrigem, 3, 1, 1, 2);
    // The empty row 4 takes the spare height and keeps rows 0 to 3 together at the top.
    esta->setRowStretch(4, 1);
    esta->setColumnStretch(2, 1);
    grupos->addWidget(gbEstaSolicitacao, 1);
    Cliente->addWidget(baixo, 1);

    // The row follows what is typed, so every way of saving stores it.
    connect(DBE_Codigo, &QLineEdit::textEdited, this, [this] {
        erp::ui::guard([this] { poeCampos(); });
    });
    connect(DBE_ValorSolicitado, &QLineEdit::textEdited, this, [this] {
        erp::ui::guard([this] { poeCampos(); });
    });
    // textEdited on the line edits fires only for the user's typing, but QPlainTextEdit has just
    // textChanged, which setPlainText fires too. The m_mostrando test is therefore what keeps
    // mostraCampos from writing the row here.
    connect(DBM_Motivo, &QPlainTextEdit::textChanged, this, [this] {
        if (m_mostrando)
            return;
        const QString motivo = DBM_Motivo->toPlainText();
        if (motivo.size() > kTamanhoMotivo) {
            // setPlainText fires textChanged again, and the flag ends that nested call at once. It
            // also puts the cursor at the start, hence the move to the end. Pasting 130 characters
            // into an empty memo keeps the first 128.
            m_mostrando = true;
            DBM_Motivo->setPlainText(motivo.left(kTamanhoMotivo));
            DBM_Motivo->moveCursor(QTextCursor::End);
            m_mostrando = false;
        }
        erp::ui::guard([this] { poeCampos(); });
    });
    setExitHandler(DBE_Codigo, [this] { DBE_CodigoExit(); });
    // The mask is applied on leaving the edit, not at each key, since replacing the text during
    // typing would move the cursor.
    setExitHandler(DBE_ValorSolicitado, [this] { ConfiguraMascaraValorSolicitado(); });
    erp::ui::bind(B_ProcuraCliente, &QToolButton::clicked, this, [this] {
        B_ProcuraClienteClick();
    });
    // Runs at each opening of the query, so abreSituacaoCliente has no need to fill the labels
    // itself.
    Q_Situacao_Cliente->afterOpen = [this](Query &) { Q_Situacao_ClienteAfterOpen(); };
    onShow = [this] { FormShow(); };
    onClose = [this](erp::ui::CloseAction &action) { FormClose(action); };
    B_Grava->OnClick = [this] { B_GravaClick(); };
    resize(720, 480);
}

TF_Solicita_Alteracao_Limite_Credito_Detalhe::~TF_Solicita_Alteracao_Limite_Credito_Detalhe()
{
    // Clears the global only when it points to this window, so destroying another instance leaves
    // it alone.
    if (F_Solicita_Alteracao_Limite_Credito_Detalhe == this)
        F_Solicita_Alteracao_Limite_Credito_Detalhe = nullptr;
}

// Needs the list window to exist, shown or not, because its MainTable holds the new row.
void TF_Solicita_Alteracao_Limite_Credito_Detalhe::DadosCliente(double ACodigoCliente,
                                                                const QString &AOrigem)
{
    if (!F_Solicita_Alteracao_Limite_Credito)
        throw erp::Error(QStringLiteral("Lista de solicitações de limite de crédito não criada"));
    Query &q = *F_Solicita_Alteracao_Limite_Credito->MainTable;
    // Its period and customer are unset: it opens empty and holds only the new request.
    q.close();
    q.open();
    // Has to be set before NovoRegistro, as FormShow reads it while the window is being shown.
    m_novo = Pedido{ACodigoCliente, AOrigem};
    // Clears m_novo on every way out, an exception included. If it stayed set, the next ordinary
    // show would write this customer and origin into whatever row is current.
    struct Esquece
    {
        std::optional<Pedido> &novo;
        ~Esquece() { novo.reset(); }
    } esquece{m_novo};
    NovoRegistro(q);
}

// The order matters: a pending m_novo goes into the row first, then the widgets are filled from
// the row, then the locks follow its state, and the credit situation is read last for the customer
// the row ends up with.
void TF_Solicita_Alteracao_Limite_Credito_Detalhe::FormShow()
{
    TF_DetailGrid5::FormShow();
    Query &q = *MainTable;
    if (m_novo) {
        // The request the order window files: its customer and origin, fixed.
        const Pedido novo = *m_novo;
        // Used once: from here on the request lives in the row.
        m_novo.reset();
        q.fieldByName(QStringLiteral("CODIGO_CLIENTE")).setValue(Value(novo.cliente));
        q.fieldByName(QStringLiteral("ORIGEM")).setValue(Value(novo.origem));
        mostraCampos();
        // Called by hand because the edit is about to be disabled and gets no exit event. It reads
        // the code from the row and adds the customer's document and names, which the mostraCampos
        // below shows.
        DBE_CodigoExit();
        DBE_Codigo->setEnabled(false);
        B_ProcuraCliente->setEnabled(false);
        B_Novo->setEnabled(false);
        Novo1->setEnabled(false);
    }
    mostraCampos();
    // An empty person type changes nothing, so a new row without one keeps the titles and mask
    // that DBE_CodigoExit has just set.
    ConfiguraTipoPessoa(texto(q, "TIPO_PESSOA"));
    // An existing request keeps its customer: only the value and the reason stay open to change.
    if (q.state() == DataSetState::Edit) {
        setActiveControl(gbSituacaoCliente);
        DBE_Codigo->setEnabled(false);
        B_ProcuraCliente->setEnabled(false);
        B_Novo->setEnabled(false);
        Novo1->setEnabled(false);
        if (q.fieldByName(QStringLiteral("SITUACAO")).asString() == QStringLiteral("A")) {
            // An approved request is read-only (its menu save too, which clicks the button
            // whatever its state).
            DBE_ValorSolicitado->setEnabled(false);
            DBM_Motivo->setEnabled(false);
            B_Grava->setEnabled(false);
            Grava1->setEnabled(false);
        }
    }
    // Reopened at each show, even for the same customer, so the figures are read afresh.
    // ExibeDadosRede comes second because it looks at the row just read.
    abreSituacaoCliente();
    ExibeDadosRede();
    if (DBE_Codigo->isEnabled())
        setActiveControl(DBE_Codigo);
    // With a row present, DBE_CodigoExit turns browsing into editing and fills the widgets again;
    // with an empty dataset it leaves the state as it is.
    if (q.state() == DataSetState::Browse)
        DBE_CodigoExit();
    ConfiguraMascaraValorSolicitado();
}

void TF_Solicita_Alteracao_Limite_Credito_Detalhe::FormClose(erp::ui::CloseAction &Action)
{
    TF_DetailGrid5::FormClose(Action);
    // None means the window stays open, so its locks must stay too. On a real close they are
    // lifted, because FormShow only disables: after an approved request, the next one would
    // otherwise open locked.
    if (Action == erp::ui::CloseAction::None)
        return;
    habilitaEdicao(true);
    B_ProcuraCliente->setVisible(true);
}

// Toolbar buttons and their menu items are switched together, because a menu item left enabled
// would still run its action while the button is disabled.
void TF_Solicita_Alteracao_Limite_Credito_Detalhe::habilitaEdicao(bool habilita)
{
    for (QWidget *w : std::initializer_list<QWidget *>{DBE_Codigo,
                                                       B_ProcuraCliente,
                                                       DBE_ValorSolicitado,
                                                       DBM_Motivo,
                                                       B_Novo,
                                                       B_Grava})
        w->setEnabled(habilita);
    Novo1->setEnabled(habilita);
    Grava1->setEnabled(habilita);
}

// Replaces the text of each widget with what the row holds, so typed text that never reached the
// row is lost. Does nothing while the dataset is closed.
void TF_Solicita_Alteracao_Limite_Credito_Detalhe::mostraCampos()
{
    if (!MainTable || !MainTable->isActive())
        return;
    const Query &q = *MainTable;
    m_mostrando = true;
    DBE_Codigo->setText(texto(q, "CODIGO_CLIENTE"));
    DBE_CGC->setText(texto(q, "CGC"));
    DBE_RazaoSocial->setText(texto(q, "RAZAO_SOCIAL"));
    DBE_NomeFantasia->setText(texto(q, "NOME_FANTAZIA"));
    DBM_Motivo->setPlainText(texto(q, "MOTIVO"));
    lblSituacao->setText(texto(q, "INFO_SITUACAO"));
    lblSolicitadoPor->setText(texto(q, "USUARIO"));
    // Formatted here rather than by texto, so the result does not hang on the field's own display
    // format. In the pattern mm is the month and nn the minutes: 5 March, 14:07 ends in "14:07"
    // and starts with "05/03".
    const erp::db::Field *data = const_cast<Query &>(q).findField(QStringLiteral("DATA_SITUACAO"));
    lblDataSolicitacao->setText(
        data && !data->isNull()
            ? erp::formatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), data->asDateTime())
            : QString());
    lblAprovadoPor->setText(texto(q, "USUARIO_APROVACAO"));
    lblOrigem->setText(texto(q, "ORIGEM_SOLICITACAO"));
    m_mostrando = false;
    // Comes after the flag is cleared because it sets and clears the same flag itself; called
    // earlier, it would end the protection halfway through the filling.
    ConfiguraMascaraValorSolicitado();
}

// Writes all three fields whichever one was typed in. The customer's names are not touched here;
// they follow when DBE_CodigoExit runs. The m_mostrando test drops calls made while the window
// fills its own widgets.
void TF_Solicita_Alteracao_Limite_Credito_Detalhe::poeCampos()
{
    if (m_mostrando || !MainTable || !MainTable->isActive())
        return;
    Query &q = *MainTable;
    if (!editando(q))
        q.edit();
    // Shared by both conversions, and read only when parseFloat reports success. Text that is not
    // a number stores null, never the number left from the call before.
    double numero = 0;
    q.fieldByName(QStringLiteral("CODIGO_CLIENTE"))
        .setValue(erp::parseFloat(DBE_Codigo->text(), numero) ? Value(numero) : Value());
    q.fieldByName(QStringLiteral("VALOR_SOLICITADO"))
        .setValue(erp::parseFloat(DBE_ValorSolicitado->text(), numero) ? Value(numero) : Value());
    const QString motivo = DBM_Motivo->toPlainText();
    // An emptied memo is stored as null, not as an empty string.
    q.fieldByName(QStringLiteral("MOTIVO")).setValue(motivo.isEmpty() ? Value() : Value(motivo));
}

// Takes the value from the row, not from the edit: text that did not parse was stored as null, so
// the edit goes blank on exit. poeCampos reads this formatted text back at the next change of any
// field, so the mask must stay one that parseFloat accepts.
void TF_Solicita_Alteracao_Limite_Credito_Detalhe::ConfiguraMascaraValorSolicitado()
{
    if (!MainTable || !MainTable->isActive())
        return;
    const erp::db::Field &f = MainTable->fieldByName(QStringLiteral("VALOR_SOLICITADO"));
    m_mostrando = true;
    DBE_ValorSolicitado->setText(f.isNull() ? QString()
                                            : erp::formatFloat(kMascaraValor, f.asFloat()));
    m_mostrando = false;
}

// "F" gives the CPF form, "J" the CNPJ form; another type, or none, keeps the titles and mask of
// the customer shown before.
void TF_Solicita_Alteracao_Limite_Credito_Detalhe::ConfiguraTipoPessoa(const QString &TipoPessoa)
{
    if (TipoPessoa == QStringLiteral("F")) {
        lblCGC->setText(QStringLiteral("CPF "));
        lblRazaoSocial->setText(QStringLiteral("Nome "));
        // In a Qt mask each 9 is a required digit and the part after the semicolon is the blank
        // character: 12345678901 shows as 123.456.789-01.
        DBE_CGC->setInputMask(QStringLiteral("999.999.999-99;_"));
    } else if (TipoPessoa == QStringLiteral("J")) {
        lblCGC->setText(QStringLiteral("CNPJ "));
        lblRazaoSocial->setText(QStringLiteral("Razão Social "));
        DBE_CGC->setInputMask(QStringLiteral("99.999.999/9999-99;_"));
    } else {
        return;
    }
    // The mask applies to the text shown: give it the digits again.
    if (MainTable && MainTable->isActive())
        DBE_CGC->setText(texto(*MainTable, "CGC"));
}

// Closes first so that the new parameter takes effect at the next open. Opening fills the labels
// through afterOpen, but the visibility of the network column is left to the caller, which follows
// with ExibeDadosRede.
void TF_Solicita_Alteracao_Limite_Credito_Detalhe::abreSituacaoCliente()
{
    Q_Situacao_Cliente->close();
    Q_Situacao_Cliente->setParam(QStringLiteral("CODIGO_CLIENTE"),
                                 MainTable->fieldByName(QStringLiteral("CODIGO_CLIENTE")).value());
    Q_Situacao_Cliente->open();
}

void TF_Solicita_Alteracao_Limite_Credito_Detalhe::Q_Situacao_ClienteAfterOpen()
{
    Query &s = *Q_Situacao_Cliente;
    // The formats have to be set before the labels are filled below, because texto returns the
    // display text.
    for (const char *campo : {"VALOR_CREDITO_TOTAL",
                              "VALOR_DEBITO_FINANCEIRO",
                              "VALOR_DEBITO_PED_EXIBICAO",
                              "VALOR_TOLERANCIA_CTG",
                              "VALOR_LIMITE_PEDIDO",
                              "VALOR_LIMITE_PEDIDO_REDE",
                              "VALOR_DEBITO_TOTAL",
                              "VALOR_DISPONIVEL_EXIBICAO"})
        s.fieldByName(QString::fromUtf8(campo)).setDisplayFormat(kMascaraSituacao);
    // The customer and network columns read the same field in five of the six lines; only the
    // order limit has a network field of its own.
    const struct
    {
        QLabel *cliente;
        QLabel *rede;
        const char *campoCliente;
        const char *campoRede;
    } valores[] = {
        {lblSaldoC, lblSaldoR, "VALOR_DISPONIVEL_EXIBICAO", "VALOR_DISPONIVEL_EXIBICAO"},
        {lblDebitoC, lblDebitoR, "VALOR_DEBITO_FINANCEIRO", "VALOR_DEBITO_FINANCEIRO"},
        {lblLimiteCreditoC, lblLimiteCreditoR, "VALOR_CREDITO_TOTAL", "VALOR_CREDITO_TOTAL"},
        {lblToleranciaC, lblToleranciaR, "VALOR_TOLERANCIA_CTG", "VALOR_TOLERANCIA_CTG"},
        {lblLimitePedidoC, lblLimitePedidoR, "VALOR_LIMITE_PEDIDO", "VALOR_LIMITE_PEDIDO_REDE"},
        {lblPendentesC, lblPendentesR, "VALOR_DEBITO_PED_EXIBICAO", "VALOR_DEBITO_PED_EXIBICAO"},
    };
    for (const auto &v : valores) {
        v.cliente->setText(texto(s, v.campoCliente));
        v.rede->setText(texto(s, v.campoRede));
    }
    lblDescricaoSituacao->setText(texto(s, "DESCRICAO_SITUACAO"));
    // The test is on the text of INFO_SITUACAO, so a change of that wording changes the colour:
    // red when pending, dark blue otherwise. The colour is set only here, when the situation query
    // opens, while mostraCampos sets the text.
    const bool pendente = MainTable && MainTable->isActive()
                          && texto(*MainTable, "INFO_SITUACAO") == QStringLiteral("Pendente");
    QPalette p = lblSituacao->palette();
    p.setColor(QPalette::WindowText, pendente ? QColor(Qt::red) : QColor(0, 0, 128));
    lblSituacao->setPalette(p);
}

// The network column shows only for a customer whose CGC_MATRIZ is filled. Its labels have their
// figures either way and are merely hidden.
void TF_Solicita_Alteracao_Limite_Credito_Detalhe::ExibeDadosRede()
{
    const erp::db::Field *matriz = Q_Situacao_Cliente->findField(QStringLiteral("CGC_MATRIZ"));
    const bool rede = Q_Situacao_Cliente->isActive() && !Q_Situacao_Cliente->isEmpty() && matriz
                      && !matriz->isNull();
    for (QLabel *l : {lblRede,
                      lblSaldoR,
                      lblDebitoR,
                      lblLimiteCreditoR,
                      lblToleranciaR,
                      lblLimitePedidoR,
                      lblPendentesR})
        l->setVisible(rede);
}

// Looks up the code held in the row, where poeCampos has already put what was typed. An unknown
// code gives no warning here: the name fields go blank, and ValidaCampos refuses the row when it
// is posted.
void TF_Solicita_Alteracao_Limite_Credito_Detalhe::DBE_CodigoExit()
{
    if (!MainTable || !MainTable->isActive())
        return;
    Query &q = *MainTable;
    const Value codigo = q.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value();
    Q_Cliente->close();
    Q_Cliente->setParam(QStringLiteral("CODIGO_CLIENTE"), codigo);
    Q_Cliente->open();
    if (q.state() == DataSetState::Browse && !q.isEmpty()) {
        q.edit();
        mostraCampos();
    }
    // Gives null when no customer was found, so the previous customer's document and names do not
    // stay in the row beside a new code.
    const auto doCliente = [this](const char *campo) {
        return Q_Cliente->isEmpty() ? Value()
                                    : Q_Cliente->fieldByName(QString::fromUtf8(campo)).value();
    };
    // Still false when the dataset is open but empty, where there is no row to write to.
    if (editando(q)) {
        for (const char *campo : {"CGC", "RAZAO_SOCIAL", "NOME_FANTAZIA"})
            q.fieldByName(QString::fromUtf8(campo)).setValue(doCliente(campo));
        m_mostrando = true;
        DBE_CGC->setText(texto(q, "CGC"));
        DBE_RazaoSocial->setText(texto(q, "RAZAO_SOCIAL"));
        DBE_NomeFantasia->setText(texto(q, "NOME_FANTAZIA"));
        m_mostrando = false;
    }
    ConfiguraTipoPessoa(doCliente("TIPO_PESSOA").toString());
    // The credit situation shown is the chosen customer's.
    const erp::db::Param *aberto = Q_Situacao_Cliente->findParam(QStringLiteral("CODIGO_CLIENTE"));
    // Queries again only if the code differs from the one last asked for, so leaving the edit
    // unchanged costs nothing. On the first show the query is still closed, and FormShow opens it
    // later.
    if (Q_Situacao_Cliente->isActive() && aberto && aberto->value() != codigo) {
        abreSituacaoCliente();
        ExibeDadosRede();
    }
}

void TF_Solicita_Alteracao_Limite_Credito_Detalhe::B_ProcuraClienteClick()
{
    const Value v = F_PesquisaGlobal5
                        ->Open(TextoPesquisaClienteSolicitacao(), 1, 2, 3, pgWordSearch, QString());
    // A null result leaves the row and the window untouched.
    if (v.isNull())
        return;
    Query &q = *MainTable;
    if (!editando(q))
        q.edit();
    q.fieldByName(QStringLiteral("CODIGO_CLIENTE")).setValue(v);
    m_mostrando = true;
    // setText does not fire textEdited, so poeCampos does not run; that is why the code was
    // written to the row above and DBE_CodigoExit is called directly below.
    DBE_Codigo->setText(texto(q, "CODIGO_CLIENTE"));
    m_mostrando = false;
    DBE_CodigoExit();
}

// Checks the value before the customer and stops at the first failure, so the user gets one
// warning at a time.
void TF_Solicita_Alteracao_Limite_Credito_Detalhe::ValidaCampos()
{
    if (!MainTable)
        return;
    Query &q = *MainTable;
    // The row can be posted while the edit is locked or the window is hidden. Focus is then
    // skipped, and an error from setting it is swallowed so that the abort after it still happens.
    const auto foca = [this](QWidget *w) {
        if (w->isEnabled() && w->isVisibleTo(this)) {
            try {
                setActiveControl(w);
            } catch (...) {
            }
        }
    };
    const erp::db::Field &valor = q.fieldByName(QStringLiteral("VALOR_SOLICITADO"));
    // Null is tested apart from the amount: 0 and negative values are refused as well, while 0.01
    // passes.
    if (valor.isNull() || valor.asFloat() <= 0) {
        aviso(QStringLiteral("Informe um Valor Solicitado maior que zero."));
        foca(DBE_ValorSolicitado);
        erp::abort();
    }
    // Uses a query of its own because Q_Cliente holds the customer of the last DBE_CodigoExit,
    // which may lag behind the code in the row.
    Query cliente(&DataBase());
    cliente.setSqlText(TextoClienteSolicitacao());
    cliente.setParam(QStringLiteral("CODIGO_CLIENTE"),
                     q.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value());
    cliente.open();
    if (cliente.isEmpty()) {
        aviso(QStringLiteral("Cliente não Cadastrado no Sistema!"));
        foca(DBE_Codigo);
        erp::abort();
    }
}

void TF_Solicita_Alteracao_Limite_Credito_Detalhe::B_GravaClick()
{
    // No check is made here, since ValidaCampos runs as the row is posted and so covers other ways
    // of saving too.
    TF_DetailGrid5::B_GravaClick();
}
