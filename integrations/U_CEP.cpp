/*
 * Looks up a postal code in the remote service and copies the answer into the city and postal-code
 * tables. `Consulta` is the central path: it checks the form of the code, sends the digits with an
 * access key and a session description, fills `Dados` from the first answer and then writes the
 * tables. `Pesquisa` reaches the same path through the window, where a search by address parts
 * fills an in-memory dataset and the accepted row supplies the code. `Dados` is the state both
 * share: it has to be filled before the tables are written, and the city key is found or created
 * before the postal-code row that refers to it.
 */
#include "U_CEP.h"

#include "WS_CEP.h"

#include "Rotinas.h"
#include "Settings.h"
#include "U_Datamodule_Library.h"

#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSpinBox>

#include <openssl/evp.h>

#include <pwd.h>
#include <unistd.h>

using erp::Value;
using erp::db::Query;
using erp::forms::MenuItem;
using erp::forms::SpeedButton;

namespace {

/// "-" before the sixth character of an eight-digit code.
QString ComHifen(const std::string &cep)
{
    // "12345678" becomes "12345-678". The position is capped at the length because QString pads
    // with spaces when inserting past the end: "123" gives "123-". The input is expected without a
    // hyphen.
    QString r = QString::fromStdString(cep);
    r.insert(std::min<qsizetype>(5, r.size()), QLatin1Char('-'));
    return r;
}

/// The user the process runs as.
QString UsuarioSistema()
{
    // getpwuid returns a pointer to static storage, so the name is copied at once. A user id
    // without a passwd entry gives null, and then the USER variable is used, which may itself be
    // empty.
    if (const passwd *pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::fromLocal8Bit(qgetenv("USER"));
}

/// A constant of the access key from the installation's settings, checked for its length.
QString ConstanteHash(const QString &chave, int tamanho)
{
    // An empty value also fails the length check, since the lengths asked for are 2, 1 and 7. The
    // error names the setting but not its value.
    const QString valor = erp::settings::value(chave);
    if (valor.size() != tamanho)
        throw erp::Error(QStringLiteral("Configuração %1 do serviço de CEP inválida.").arg(chave));
    return valor;
}

QLineEdit *Maiusculas(QWidget *pai, const QString &nome)
{
    auto *edit = new QLineEdit(pai);
    edit->setObjectName(nome);
    erp::forms::DefineCaixa(edit, erp::forms::Caixa::Maiusculas);
    return edit;
}

} // namespace

QString GeraHashAcesso(const QString &Texto)
{
    // The digest covers the joined bytes, so the order of the parts and the UTF-8 encoding belong
    // to the key. The constants add 10 characters: a `Texto` of 20 gives 30 characters to hash.
    const QByteArray texto = (ConstanteHash(QStringLiteral("cep/prefixo_hash"), 2) + Texto
                              + ConstanteHash(QStringLiteral("cep/codigo_servico"), 1)
                              + ConstanteHash(QStringLiteral("cep/sufixo_hash"), 7))
                                 .toUtf8();
    // The buffer has room for the largest digest OpenSSL supports. For MD5 `tamanho` comes back as
    // 16, which makes a key of 32 hex characters.
    unsigned char resumo[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    // EVP_Digest returns 1 only on success. It can fail where the OpenSSL configuration does not
    // offer MD5, and then no key is returned.
    if (EVP_Digest(texto.constData(), size_t(texto.size()), resumo, &tamanho, EVP_md5(), nullptr)
        != 1)
        throw erp::Error(QStringLiteral("Falha ao gerar a chave de acesso do serviço de CEP."));
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(resumo), int(tamanho)).toHex().toUpper());
}

QString BancoCNPJEmpresa()
{
    Query Q(&DataBase());
    Q.setSql({QStringLiteral("SELECT SUBSTR(UPPER(current_database()), 1, 100)"),
              QStringLiteral("       || SUBSTR(NUVRA.SO_NUMERO(E.CGC), 1, 100) AS BANCO_CNPJ"),
              QStringLiteral("  FROM NUVRA_FIS.EMPRESA E"),
              QStringLiteral(" WHERE E.CODIGO_EMPRESA = NUVRA.PKG_NUVRA__GET_EMPRESA()")});
    Q.open();
    // An empty result is not an error here: `GeraHashAcesso` then builds a key from the three
    // constants alone.
    return Q.isEmpty() ? QString() : Q.field(0).asString();
}

QString InformacaoSessao()
{
    // A socket connection has no addresses: the server and the client are this machine.
    Query Q(&DataBase());
    // In SQL, joining text with a null gives null, so without COALESCE one absent address would
    // wipe out the whole description. HOST leaves out the network mask.
    Q.setSql({QStringLiteral("SELECT 'SR:' || COALESCE(HOST(inet_server_addr()), 'localhost')"),
              QStringLiteral("    || ' CL:' || COALESCE(HOST(inet_client_addr()), 'localhost')"),
              QStringLiteral("    || ' DB:' || current_database() || ' U:' || :USUARIO_SO"),
              QStringLiteral("    || ' UC:' || session_user AS INFO")});
    // The operating system user is known only to this process, so it goes in as a parameter, while
    // the database name and the session user come from the server.
    Q.setParam(QStringLiteral("USUARIO_SO"), Value(UsuarioSistema()));
    Q.open();
    return Q.isEmpty() ? QString() : Q.field(0).asString();
}

TF_CEP::TF_CEP(QObject *owner)
    : erp::ui::Form(owner)
{
    setName(QStringLiteral("F_CEP"));
    setCaption(QStringLiteral("Pesquisa CEP"));
    resize(640, 420);
    const erp::forms::BarraFerramentas barra = erp::forms::CriaBarraFerramentas(this);
    B_OK = new SpeedButton(barra.ToolBar1, QStringLiteral("B_OK"), QStringLiteral("&OK"), QString());
    B_Cancela = new SpeedButton(barra.ToolBar1,
                                QStringLiteral("B_Cancela"),
                                QStringLiteral("&Cancela"),
                                QString());
    B_Localiza = new SpeedButton(barra.ToolBar1,
                                 QStringLiteral("B_Localiza"),
                                 QStringLiteral("&Localizar"),
                                 QString());

    auto *pesquisa = new QFormLayout;
    edtMunic = Maiusculas(this, QStringLiteral("edtMunic"));
    pesquisa->addRow(QStringLiteral("Município"), edtMunic);
    edtUf = Maiusculas(this, QStringLiteral("edtUf"));
    edtUf->setMaxLength(2);
    pesquisa->addRow(QStringLiteral("UF"), edtUf);
    edtEnd = Maiusculas(this, QStringLiteral("edtEnd"));
    pesquisa->addRow(QStringLiteral("Endereço"), edtEnd);
    edtBairro = Maiusculas(this, QStringLiteral("edtBairro"));
    pesquisa->addRow(QStringLiteral("Bairro"), edtBairro);
    spnLimite = new QSpinBox(this);
    spnLimite->setObjectName(QStringLiteral("spnLimite"));
    // The value goes to the service unchanged as the limit of the address search, so this range is
    // what keeps it between 1 and 100000.
    spnLimite->setRange(1, 100000);
    spnLimite->setValue(30);
    pesquisa->addRow(QStringLiteral("Limitar ao máximo"), spnLimite);
    barra.Cliente->addLayout(pesquisa);

    CDS = new Query(&DataBase(), this);
    CDS->setObjectName(QStringLiteral("CDS"));
    // Returns no rows and serves only to define the columns. The aliases are quoted because
    // PostgreSQL would otherwise fold them to lower case, and the grid columns and the
    // `fieldByName` calls use this spelling. Nine characters hold a code with its hyphen.
    CDS->setSql({QStringLiteral("SELECT CAST(NULL AS VARCHAR(9)) AS \"Cep\","),
                 QStringLiteral("       CAST(NULL AS VARCHAR(100)) AS \"Endereco\","),
                 QStringLiteral("       CAST(NULL AS VARCHAR(100)) AS \"Bairro\","),
                 QStringLiteral("       CAST(NULL AS VARCHAR(100)) AS \"Municipio\","),
                 QStringLiteral("       CAST(NULL AS VARCHAR(2)) AS \"Uf\""),
                 QStringLiteral(" WHERE 1 = 0")});
    erp::forms::MantemEmMemoria(*CDS, QStringLiteral("UpdateCDS"));

    cxGrid1 = new erp::ui::Grid(this, erp::ui::Grid::Kind::TableView);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setToolTip(QStringLiteral("Resultados"));
    cxGrid1->addColumn(QStringLiteral("Cep"), QStringLiteral("CEP"), 80);
    cxGrid1->addColumn(QStringLiteral("Endereco"), QStringLiteral("Endereco"), 220);
    cxGrid1->addColumn(QStringLiteral("Bairro"), QStringLiteral("Bairro"), 130);
    cxGrid1->addColumn(QStringLiteral("Municipio"), QStringLiteral("Municipio"), 130);
    cxGrid1->addColumn(QStringLiteral("Uf"), QStringLiteral("UF"), 40);
    cxGrid1->setReadOnly(true);
    // `CDS` must already exist here, and the column names added above must match its aliases.
    cxGrid1->setDataSet(CDS);
    barra.Cliente->addWidget(cxGrid1, 1);

    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    Localizar1 = new MenuItem(menu,
                              QStringLiteral("Localizar1"),
                              QStringLiteral("&Localizar"),
                              QKeySequence(Qt::Key_F3));
    OK1 = new MenuItem(menu,
                       QStringLiteral("OK1"),
                       QStringLiteral("OK"),
                       QKeySequence(Qt::Key_Return));
    Cancela1 = new MenuItem(menu,
                            QStringLiteral("Cancela1"),
                            QStringLiteral("Cancela"),
                            QKeySequence(Qt::Key_Escape));
    // Adding the actions to the grid makes F3, Return and Escape work there without opening the
    // menu.
    cxGrid1->addActions(menu->actions());
    // Limits the shortcuts to the time when the grid or one of its children has the focus, so
    // Return typed in a search field does not trigger `OK1`.
    for (QAction *a : menu->actions())
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid1, &QWidget::customContextMenuRequested, menu, [this, menu](const QPoint &em) {
        // For a scrolling widget Qt reports the position relative to the viewport, so the viewport
        // does the conversion to screen coordinates.
        menu->popup(cxGrid1->viewport()->mapToGlobal(em));
    });

    B_OK->OnClick = [this] { B_OKClick(); };
    B_Cancela->OnClick = [this] { B_CancelaClick(); };
    B_Localiza->OnClick = [this] { B_LocalizaClick(); };
    Localizar1->OnClick = [this] { B_LocalizaClick(); };
    OK1->OnClick = [this] { B_OKClick(); };
    Cancela1->OnClick = [this] { B_CancelaClick(); };
    erp::ui::bind(cxGrid1, &erp::ui::Grid::dblClick, this, &TF_CEP::B_OKClick);
}

TF_CEP::~TF_CEP() = default;

void TF_CEP::Inicializa()
{
    // Drops the previous address, city key included, so a lookup that finds nothing does not leave
    // old data behind. `Consulta` calls this only after the format check, so a badly formed code
    // leaves `Dados` as it was.
    Dados = TDadosCEP();
}

int TF_CEP::Consulta(const QString &pCEP)
{
    // "12345-678" passes, while "12345678" and an empty text give -1 before any key is built or
    // service called.
    static const QRegularExpression formato(QStringLiteral("^[0-9]{5}-[0-9]{3}$"));
    if (!formato.match(pCEP).hasMatch())
        return -1;
    // The block spans the key, the service call and the table update, so 9 can also mean that the
    // address was found but not stored. `Dados` may then be partly or wholly filled, and is to be
    // relied on only after a 0.
    try {
        Inicializa();
        const QString cep = QString(pCEP).remove(QLatin1Char('-'));
        const CepStructArray resultado
            = GetIKRXCep()->ConsultaCep(GeraHashAcesso(BancoCNPJEmpresa()).toStdString(),
                                        cep.toStdString(),
                                        InformacaoSessao().toStdString());
        // Only the first element is used. An empty list and a null first element both count as not
        // found.
        if (resultado.empty() || !resultado.front())
            return -1;
        const CepStruct &item = *resultado.front();
        Dados.CodigoMunicipio = QString::fromStdString(item.Fcod_munic);
        // The hyphen is put back because this is the form in which `SincronizaTabelas` searches
        // and stores the code.
        Dados.CEP = ComHifen(item.Fcep);
        Dados.Endereco = QString::fromStdString(item.Fendereco);
        Dados.UF = QString::fromStdString(item.Fuf);
        Dados.Municipio = QString::fromStdString(item.Fnome_munic);
        Dados.Bairro = QString::fromStdString(item.Fbairro);
        SincronizaTabelas();
        return 0;
    } catch (...) {
        return 9;
    }
}

void TF_CEP::SincronizaTabelas()
{
    // The code is checked before anything is written.
    static const QRegularExpression numero(QStringLiteral("^[0-9]{1,15}$"));
    // Fifteen digits always fit in a qint64, so the conversion below cannot overflow. " 3550308 "
    // is trimmed and gives 3550308; an empty code or one with letters raises, which `Consulta`
    // turns into 9.
    if (!numero.match(Dados.CodigoMunicipio.trimmed()).hasMatch())
        throw erp::Error(
            QStringLiteral("'%1' não é um código de município válido.").arg(Dados.CodigoMunicipio));
    const qint64 codigoMunicipio = Dados.CodigoMunicipio.trimmed().toLongLong();

    // If the postal-code insert fails, a city inserted just before it is undone as well.
    // `Dados.IDCidade` is plain memory and keeps the value it was given.
    DataBase().transact([this, codigoMunicipio] {
        Query Q_Cidade(&DataBase());
        Q_Cidade.setSql({QStringLiteral("SELECT ID_CIDADE FROM NUVRA_FIN.CIDADE"),
                         QStringLiteral(" WHERE UF = :UF AND DESCRICAO = :DESCRICAO")});
        Q_Cidade.setParam(QStringLiteral("UF"), Value(Dados.UF));
        Q_Cidade.setParam(QStringLiteral("DESCRICAO"), Value(Dados.Municipio));
        Q_Cidade.open();
        if (!Q_Cidade.isEmpty()) {
            // A known city is reused as it stands and its municipality code is not updated. The
            // match is on state and name together, so a name spelled differently leads to a new
            // row.
            Dados.IDCidade = Q_Cidade.field(0).asFloat();
        } else {
            // The key is drawn before the insert because the postal-code row needs it too. The
            // same number fills both ID_CIDADE and CODIGO.
            Dados.IDCidade = ProximoSequencial(QStringLiteral("NUVRA_FIN.SQ_CIDADE"));
            Query I(&DataBase());
            I.setSql({QStringLiteral("INSERT INTO NUVRA_FIN.CIDADE"),
                      QStringLiteral("  (ID_CIDADE, CODIGO, DESCRICAO, UF, CODIGO_MUNICIPIO_IBGE)"),
                      QStringLiteral("VALUES (:ID_CIDADE, :ID_CIDADE, :DESCRICAO, :UF, :IBGE)")});
            I.setParam(QStringLiteral("ID_CIDADE"), Value(Dados.IDCidade));
            I.setParam(QStringLiteral("DESCRICAO"), Value(Dados.Municipio));
            I.setParam(QStringLiteral("UF"), Value(Dados.UF));
            I.setParam(QStringLiteral("IBGE"), Value(codigoMunicipio));
            I.execSql();
        }

        Query Q_CEP(&DataBase());
        Q_CEP.setSql({QStringLiteral("SELECT CEP FROM NUVRA_FIN.CEP WHERE CEP = :CEP")});
        Q_CEP.setParam(QStringLiteral("CEP"), Value(Dados.CEP));
        Q_CEP.open();
        // An existing postal code is left untouched, even if the service now gives another street
        // or district.
        if (Q_CEP.isEmpty()) {
            Query I(&DataBase());
            I.setSql({QStringLiteral(
                          "INSERT INTO NUVRA_FIN.CEP (CEP, LOGRADOURO, CODIGO_CIDADE, BAIRRO)"),
                      QStringLiteral("VALUES (:CEP, :LOGRADOURO, :CODIGO_CIDADE, :BAIRRO)")});
            I.setParam(QStringLiteral("CEP"), Value(Dados.CEP));
            I.setParam(QStringLiteral("LOGRADOURO"), Value(Dados.Endereco));
            I.setParam(QStringLiteral("CODIGO_CIDADE"), Value(Dados.IDCidade));
            I.setParam(QStringLiteral("BAIRRO"), Value(Dados.Bairro));
            I.execSql();
        }
    });
}

int TF_CEP::Pesquisa()
{
    if (showModal() != erp::ui::Result::Ok)
        return -2;
    // The dataset is closed until the first search, so `isActive` is tested first. OK without a
    // search, or with no rows, passes an empty code and so returns -1.
    const bool temLinha = CDS->isActive() && !CDS->isEmpty();
    return Consulta(temLinha ? CDS->fieldByName(QStringLiteral("Cep")).asString() : QString());
}

void TF_CEP::B_LocalizaClick()
{
    // The service is asked before the dataset is closed, so an exception here leaves the earlier
    // results on screen. Unlike `Consulta`, this handler lets it through.
    const CepStructArray resultado
        = GetIKRXCep()->ConsultaEndereco(GeraHashAcesso(BancoCNPJEmpresa()).toStdString(),
                                         edtEnd->text().toStdString(),
                                         edtBairro->text().toStdString(),
                                         edtMunic->text().toStdString(),
                                         edtUf->text().toStdString(),
                                         spnLimite->value(),
                                         InformacaoSessao().toStdString());
    // Reopening starts again from the select without rows, so results of successive searches do
    // not pile up.
    CDS->close();
    CDS->open();
    for (const std::unique_ptr<CepStruct> &item : resultado) {
        if (!item)
            continue;
        CDS->append();
        // Has to carry the hyphen: `Pesquisa` hands this column straight to `Consulta`, which
        // rejects a code without it.
        CDS->fieldByName(QStringLiteral("Cep")).setValue(ComHifen(item->Fcep));
        CDS->fieldByName(QStringLiteral("Endereco"))
            .setValue(QString::fromStdString(item->Fendereco));
        CDS->fieldByName(QStringLiteral("Bairro")).setValue(QString::fromStdString(item->Fbairro));
        CDS->fieldByName(QStringLiteral("Municipio"))
            .setValue(QString::fromStdString(item->Fnome_munic));
        CDS->fieldByName(QStringLiteral("Uf")).setValue(QString::fromStdString(item->Fuf));
        CDS->post();
    }
    // Appending leaves the last row current, so the first is selected again. Moving the focus to
    // the grid also makes its shortcuts active, so Return accepts that row.
    CDS->first();
    setActiveControl(cxGrid1);
}

void TF_CEP::B_OKClick()
{
    // Only sets the result. The chosen row stays current in `CDS`, where `Pesquisa` reads it after
    // the window closes.
    setModalResult(erp::ui::Result::Ok);
}

void TF_CEP::B_CancelaClick()
{
    setModalResult(erp::ui::Result::Cancel);
}
