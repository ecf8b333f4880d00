/*
 * Looks up a taxpayer's state registration through the eDoc manager over HTTP and turns the XML
 * reply into a TXMLCadastro. ConsultaCNPJ is the direct route when the unit is known;
 * ConsultaNovoCNPJ opens the dialog, whose button runs the same ConsultaCNPJ and then checks the
 * CEP. Both rest on ConsultaCadastroEdoc, which tries a one-day database cache before the manager.
 * Callers read the data from XMLCadastro after the call. The code returned is 0 for an active
 * registration, 1 for one not active, 9 when no status was obtained and -1 for another kind of
 * answer; the dialog adds 3 for a CEP not found.
 */
#include "U_SEFAZ.h"

#include "U_CEP.h"

#include "Rotinas.h"
#include "Settings.h"
#include "U_Datamodule_Library.h"

#include "core/Error.h"
#include "db/Query.h"
#include "http/HttpClient.h"
#include "ui/Handlers.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

using erp::Value;
using erp::db::Query;

TF_SEFAZ *F_SEFAZ = nullptr;

namespace {

// The loop over several blocks in ConsultaCNPJ cuts on these tags and keeps them in the slice,
// which lets it tell a real block from a stray closing tag.
const QString kInicioBloco = QStringLiteral("<infCad>");
const QString kFimBloco = QStringLiteral("</infCad>");

// HTML 4's Latin-1 entities, code points 160 to 255 in order.
const char *const kEntidadesLatin1[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

/// The character an entity name (without "&" and ";") stands for; null when unknown.
QChar caractereEntidade(const QString &nome)
{
    // A numeric reference is decimal or hexadecimal: "#233" is read from its second character in
    // base 10 and "#xE9" from its third in base 16, and both give code 233.
    if (nome.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint codigo = nome.startsWith(QLatin1String("#x"), Qt::CaseInsensitive)
                                ? nome.mid(2).toUInt(&ok, 16)
                                : nome.mid(1).toUInt(&ok, 10);
        // One QChar holds a single 16-bit unit, so a code above 0xFFFF, a zero or a number that
        // does not parse gives null, and the caller then leaves the entity as written.
        return ok && codigo > 0 && codigo <= 0xFFFF ? QChar(char16_t(codigo)) : QChar();
    }
    static const std::pair<const char *, char16_t> basicas[] = {{"amp", u'&'},
                                                                {"lt", u'<'},
                                                                {"gt", u'>'},
                                                                {"quot", u'"'},
                                                                {"apos", u'\''}};
    for (const auto &[n, c] : basicas) {
        if (nome == QLatin1String(n))
            return QChar(c);
    }
    // The position in the table is the code minus 160, so no name may be added, dropped or moved:
    // "eacute" sits at index 73 and gives 233. The comparison is case-sensitive because "Eacute"
    // (201) and "eacute" (233) are different letters.
    for (int i = 0; i < int(std::size(kEntidadesLatin1)); ++i) {
        if (nome == QLatin1String(kEntidadesLatin1[i]))
            return QChar(char16_t(160 + i));
    }
    return {};
}

/// Turns HTML character entities into their characters; an unknown one stays as it is.
QString DecodificaHTML(const QString &texto)
{
    // The closing ";" is required, so a bare "&" in a company name is not taken for an entity.
    static const QRegularExpression entidade(
        QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z0-9]+);"));
    QString resultado;
    qsizetype ultimo = 0;
    // The source text is walked once and replaced text is not scanned again, so "&amp;lt;" becomes
    // "&lt;" and not "<".
    for (auto it = entidade.globalMatch(texto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        resultado += texto.mid(ultimo, m.capturedStart() - ultimo);
        const QChar c = caractereEntidade(m.captured(1));
        // Capture 0 is the whole match with its "&" and ";", which puts an unknown entity back
        // unchanged.
        resultado += c.isNull() ? m.captured(0) : QString(c);
        ultimo = m.capturedEnd();
    }
    // The tail after the last entity; when nothing matched, this is the whole text.
    resultado += texto.mid(ultimo);
    return resultado;
}

/// "-" before the sixth character (01310100 becomes 01310-100); an empty text stays empty.
QString HifenCEP(const QString &cep)
{
    // Without this exit an empty CEP would become "-" and no longer count as empty when
    // cxButton1Click decides whether to check it.
    if (cep.isEmpty())
        return cep;
    QString r = cep;
    // The position is held within the text because QString::insert pads with spaces when it lies
    // past the end: "0131" becomes "0131-".
    r.insert(std::min<qsizetype>(5, r.size()), QLatin1Char('-'));
    return r;
}

// Writes a whole number without a decimal part, so a port held as a number reads 8080 in the URL
// whatever decimals its stored form has. Other values keep their own text.
QString TextoNumero(const Value &v)
{
    const double d = v.toDouble();
    return d == double(qint64(d)) ? QString::number(qint64(d)) : v.toString();
}

/// The name of a city by its IBGE code in the unit; empty when there is none. Both values are
/// bound; a code that is not a number finds nothing.
QString CidadePorCodigo(const QString &cMun, const QString &UF)
{
    // Fifteen digits always fit in the 64-bit integer bound below, so the conversion cannot
    // overflow. Anything else returns before the database is asked.
    static const QRegularExpression numero(QStringLiteral("^[0-9]{1,15}$"));
    if (!numero.match(cMun.trimmed()).hasMatch())
        return {};
    Query Q(&DataBase());
    Q.setSql({QStringLiteral("SELECT DESCRICAO FROM NUVRA_FIN.CIDADE"),
              QStringLiteral(" WHERE CODIGO_MUNICIPIO_IBGE = :CODIGO AND UF = :UF")});
    Q.setParam(QStringLiteral("CODIGO"), Value(cMun.trimmed().toLongLong()));
    Q.setParam(QStringLiteral("UF"), Value(UF));
    Q.open();
    return Q.isEmpty() ? QString() : Q.field(0).asString();
}

/// The city rule: the decoded xMun when present; when that is empty or "-", the name stored for
/// the block's cMun in the record's unit.
QString CidadeBloco(const QString &bloco, const QString &UF)
{
    QString cidade;
    if (TF_SEFAZ::FindString(QStringLiteral("<xMun>"), bloco))
        cidade = DecodificaHTML(TF_SEFAZ::GetValueTag(QStringLiteral("xMun"), bloco));
    // Some text in xMun ends the search, so the database is read only as a fallback: xMun "-" with
    // cMun 3550308 and unit SP looks up 3550308 in SP.
    if ((cidade.isEmpty() || cidade == QLatin1String("-"))
        && TF_SEFAZ::FindString(QStringLiteral("<cMun>"), bloco))
        cidade = CidadePorCodigo(TF_SEFAZ::GetValueTag(QStringLiteral("cMun"), bloco), UF);
    return cidade;
}

// Joins street and complement: "Rua A" and "Sala 2" give "Rua A, Sala 2". Without a complement no
// comma is added.
QString EnderecoBloco(const QString &bloco)
{
    QString endereco = DecodificaHTML(TF_SEFAZ::GetValueTag(QStringLiteral("xLgr"), bloco));
    const QString complemento = DecodificaHTML(TF_SEFAZ::GetValueTag(QStringLiteral("xCpl"), bloco));
    if (!complemento.isEmpty())
        endereco += QStringLiteral(", ") + complemento;
    return endereco;
}

/// The identification fields of one infCad block.
void PreencheIdentificacao(const QString &bloco, TXMLCadastro &c)
{
    // Each field is overwritten, with an empty text when its tag is missing, so nothing from a
    // block read earlier stays in these fields. The address is filled separately by the callers.
    c.SituacaoCadastro = TF_SEFAZ::GetValueTag(QStringLiteral("cSit"), bloco);
    c.Nome = DecodificaHTML(TF_SEFAZ::GetValueTag(QStringLiteral("xNome"), bloco));
    c.Fantasia = DecodificaHTML(TF_SEFAZ::GetValueTag(QStringLiteral("xFant"), bloco));
    c.CNPJ = TF_SEFAZ::GetValueTag(QStringLiteral("CNPJ"), bloco);
    c.IE = TF_SEFAZ::GetValueTag(QStringLiteral("IE"), bloco);
    c.RegimeApuracao = TF_SEFAZ::GetValueTag(QStringLiteral("xRegApur"), bloco);
    c.CNAE = TF_SEFAZ::GetValueTag(QStringLiteral("CNAE"), bloco);
    c.UF = TF_SEFAZ::GetValueTag(QStringLiteral("UF"), bloco);
}

/// The manager's own error text instead of a registry reply.
bool RespostaDeErro(const QString &xml)
{
    // The match is case-sensitive and runs over the whole text. It is applied to cached text as
    // well as to fresh replies, so an error text is not used as a registry answer from either
    // source.
    return TF_SEFAZ::FindString(QStringLiteral("EXCEPTION"), xml)
           || TF_SEFAZ::FindString(QStringLiteral("EspdManNFeException"), xml);
}

/// Removes every occurrence of `palavra`, ignoring case.
QString Remove(QString texto, const QString &palavra)
{
    return texto.remove(palavra, Qt::CaseInsensitive);
}

} // namespace

// Builds the dialog in code. FormCreate, attached as onCreate, makes the _F_CEP that both button
// handlers use, so it has to run before either button is clicked.
TF_SEFAZ::TF_SEFAZ(QObject *owner)
    : erp::ui::Form(owner)
{
    setName(QStringLiteral("F_SEFAZ"));
    setCaption(QStringLiteral("Consulta Cadastro"));
    resize(460, 250);

    auto *layout = new QVBoxLayout(this);
    auto *linha = new QHBoxLayout;
    cmbUF = new QComboBox(this);
    cmbUF->setObjectName(QStringLiteral("cmbUF"));
    cmbUF->setEditable(false);
    cmbUF->addItems(
        {QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AM"), QStringLiteral("AP"),
         QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"),
         QStringLiteral("GO"), QStringLiteral("MA"), QStringLiteral("MG"), QStringLiteral("MS"),
         QStringLiteral("MT"), QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PE"),
         QStringLiteral("PI"), QStringLiteral("PR"), QStringLiteral("RJ"), QStringLiteral("RN"),
         QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("RS"), QStringLiteral("SC"),
         QStringLiteral("SE"), QStringLiteral("SP"), QStringLiteral("TO")});
    linha->addWidget(cmbUF);
    LTipoDocumento = new QLabel(this);
    LTipoDocumento->setObjectName(QStringLiteral("LTipoDocumento"));
    linha->addWidget(LTipoDocumento);
    edDocumento = new QLineEdit(this);
    edDocumento->setObjectName(QStringLiteral("edDocumento"));
    edDocumento->setReadOnly(true);
    linha->addWidget(edDocumento);
    layout->addLayout(linha);

    LProgresso = new QLabel(
        QStringLiteral(
            "Selecione a UF do cadastro que deseja consultar e clique em \"Prosseguir\"."),
        this);
    LProgresso->setObjectName(QStringLiteral("LProgresso"));
    LProgresso->setWordWrap(true);
    layout->addWidget(LProgresso);
    cxButton1 = new QPushButton(QStringLiteral("&Prosseguir"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    layout->addWidget(cxButton1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *painel = new QVBoxLayout(Panel1);
    L_nome = new QLabel(Panel1);
    L_nome->setObjectName(QStringLiteral("L_nome"));
    painel->addWidget(L_nome);
    R_endereco1 = new QRadioButton(Panel1);
    R_endereco1->setObjectName(QStringLiteral("R_endereco1"));
    // The registry's own address is the default choice, so confirming without choosing leaves
    // XMLCadastro as the lookup filled it.
    R_endereco1->setChecked(true);
    painel->addWidget(R_endereco1);
    R_endereco2 = new QRadioButton(Panel1);
    R_endereco2->setObjectName(QStringLiteral("R_endereco2"));
    painel->addWidget(R_endereco2);
    L_cep = new QLabel(Panel1);
    L_cep->setObjectName(QStringLiteral("L_cep"));
    painel->addWidget(L_cep);
    b_confirmar = new QPushButton(QStringLiteral("C&onfirmar"), Panel1);
    b_confirmar->setObjectName(QStringLiteral("b_confirmar"));
    painel->addWidget(b_confirmar);
    layout->addWidget(Panel1);
    // The address panel stays out of sight until a lookup gives something to confirm.
    Panel1->hide();

    onCreate = [this] { FormCreate(); };
    onShow = [this] { FormShow(); };
    setKeyPreview(true);
    onKeyPress = [this](QChar &key) { FormKeyPress(key); };
    erp::ui::bind(cxButton1, &QPushButton::clicked, this, &TF_SEFAZ::cxButton1Click);
    erp::ui::bind(b_confirmar, &QPushButton::clicked, this, &TF_SEFAZ::b_confirmarClick);
}

TF_SEFAZ::~TF_SEFAZ()
{
    // _F_CEP is created with no owner, so no parent would delete it.
    delete _F_CEP;
}

void TF_SEFAZ::FormCreate()
{
    // The full height is kept here because FormShow shrinks the window by the panel's height and
    // cxButton1Click restores it. With a height of 250 and a panel hint of 90, the dialog opens at
    // 160 and grows back to 250.
    v_Height = height();
    _F_CEP = erp::ui::create<TF_CEP>(nullptr);
}

// Puts the dialog back in its compact form at each showing, since the panel may still be open from
// an earlier lookup. The document type and number must be set before the form is shown, as
// ConsultaNovoCNPJ does.
void TF_SEFAZ::FormShow()
{
    LTipoDocumento->setText(NomeDocumento());
    edDocumento->setText(_Documento);
    Panel1->hide();
    resize(width(), v_Height - Panel1->sizeHint().height());
}

void TF_SEFAZ::FormKeyPress(QChar &Key)
{
    // The unit is chosen from the list, never typed.
    if (activeControl() == cmbUF && Key.isPrint())
        Key = QChar();
}

// Clears the previous record before a lookup, so a failed one cannot leave an earlier taxpayer's
// data in XMLCadastro.
void TF_SEFAZ::Inicializa(double CodigoEmpresa)
{
    Q_UNUSED(CodigoEmpresa);
    XMLCadastro = TXMLCadastro();
    _Resultado = -1;
}

QString TF_SEFAZ::NomeDocumento() const
{
    switch (_TipoDocumento) {
    case tdIE:
        return QStringLiteral("IE");
    case tdCPF:
        return QStringLiteral("CPF");
    case tdCNPJ:
        break;
    }
    return QStringLiteral("CNPJ");
}

bool TF_SEFAZ::FindString(const QString &sSubString, const QString &sString)
{
    return sString.contains(sSubString, Qt::CaseSensitive);
}

// Returns the text between the first opening and the first closing tag, or an empty text when
// either is missing. The tag must match exactly, without attributes, and among several blocks only
// the first is seen. In "<cStat>111</cStat>" the value starts at 7, the closing tag at 10, and
// three characters are taken.
QString TF_SEFAZ::GetValueTag(const QString &sTag, const QString &sXML)
{
    const QString abre = QLatin1Char('<') + sTag + QLatin1Char('>');
    const QString fecha = QStringLiteral("</") + sTag + QLatin1Char('>');
    const qsizetype inicio = sXML.indexOf(abre);
    const qsizetype fim = sXML.indexOf(fecha);
    if (inicio < 0 || fim < 0)
        return {};
    const qsizetype de = inicio + abre.size();
    // An empty element, or a closing tag ahead of the opening one, gives an empty text. Without
    // the test a negative length would make mid return all the rest of the XML.
    return fim > de ? sXML.mid(de, fim - de) : QString();
}

// Events are processed so that the new text is painted while the lookup blocks this thread. Clicks
// and keys are handled here too, which is why cxButton1Click disables its button first.
void TF_SEFAZ::Progresso(const QString &texto)
{
    LProgresso->setText(texto);
    QCoreApplication::processEvents();
}

void TF_SEFAZ::MostraEndereco(const TXMLCadastro &c)
{
    L_nome->setText(c.Nome);
    R_endereco1->setText(c.Endereco + QLatin1Char(' ') + c.Numero + QLatin1Char(' ') + c.Bairro
                         + QLatin1Char(' ') + c.Cidade + QLatin1Char('-') + c.UF);
    L_cep->setText(c.CEP);
}

// Works without the dialog being shown: the progress texts and address labels are simply written
// to hidden widgets. Each call resets XMLCadastro, so a caller must take what it needs before the
// next lookup.
int TF_SEFAZ::ConsultaCNPJ(double CodigoEmpresa, const QString &CNPJ, const QString &UF)
{
    Progresso(QStringLiteral("Incializando variáveis de ambiente"));
    Inicializa(CodigoEmpresa);
    _TipoDocumento = tdCNPJ;
    _Documento = CNPJ;
    Progresso(QStringLiteral("Manager eDoc Consultando Sefaz"));

    TXMLCadastro local;
    try {
        // ConsultaCadastroEdoc turns failures of the cache or the manager into an empty status by
        // itself. The catch below covers what it lets through, such as an error while reading the
        // company's parameters, and both ways end in 9.
        ConsultaCadastroEdoc(_Documento, UF, local);
        XMLCadastro.XML = local.XML;
        Progresso(QStringLiteral("Analisando retorno"));
        XMLCadastro.SituacaoRetorno = local.SituacaoRetorno;
        XMLCadastro.MotivoRetorno = local.MotivoRetorno;
        Progresso(QStringLiteral("Retorno: ") + XMLCadastro.SituacaoRetorno + QStringLiteral(" - ")
                  + XMLCadastro.MotivoRetorno);
    } catch (...) {
        XMLCadastro.SituacaoRetorno.clear();
        Progresso(QStringLiteral("Conexão com eDoc falhou"));
    }

    // With "111" the fields taken from the reply's first block are used as they are; "112" is
    // handled apart, block by block.
    if (XMLCadastro.SituacaoRetorno == QLatin1String("111")) {
        const QString xml = XMLCadastro.XML;
        const QString situacao = XMLCadastro.SituacaoRetorno;
        const QString motivo = XMLCadastro.MotivoRetorno;
        XMLCadastro = local;
        XMLCadastro.XML = xml;
        XMLCadastro.SituacaoRetorno = situacao;
        XMLCadastro.MotivoRetorno = motivo;
        XMLCadastro.CEP = HifenCEP(XMLCadastro.CEP);
        MostraEndereco(XMLCadastro);
        // Only cSit "1" counts as active; any other value, an empty one included, gives 1.
        return XMLCadastro.SituacaoCadastro == QLatin1String("1") ? 0 : 1;
    }

    if (XMLCadastro.SituacaoRetorno == QLatin1String("112")) {
        // The customer's own registration picks its block out of several.
        Query Q(&DataBase());
        // Both sides are reduced by the same function, so a number stored with punctuation still
        // matches one passed without it. If several customers share the number, the one with the
        // lowest code decides.
        Q.setSql({QStringLiteral("SELECT NUVRA.SO_NUMERO(INSCRICAO_ESTADUAL) AS IE"),
                  QStringLiteral("  FROM NUVRA_FIN.CLIENTE"),
                  QStringLiteral(" WHERE NUVRA.SO_NUMERO(CGC) = NUVRA.SO_NUMERO(:CNPJ)"),
                  QStringLiteral(" ORDER BY CODIGO_CLIENTE"),
                  QStringLiteral(" LIMIT 1")});
        Q.setParam(QStringLiteral("CNPJ"), Value(CNPJ));
        Q.open();
        const QString ieCliente = Q.isEmpty() ? QString() : Q.field(0).asString();
        Q.close();

        // No block at all gives no registry status for the taxpayer.
        int resultado = 9;
        QString texto = XMLCadastro.XML;
        // Each pass takes the text up to the next closing tag, reads that block and cuts it off,
        // until a block settles the answer or none is left.
        for (;;) {
            const qsizetype fim = texto.indexOf(kFimBloco);
            if (fim < 0)
                break;
            // With no opening tag left the slice starts at 0; the test for the opening tag below
            // then skips it.
            const qsizetype inicio = std::max<qsizetype>(0, texto.indexOf(kInicioBloco));
            const qsizetype depois = fim + kFimBloco.size();
            // If the first closing tag stands before the first opening one, the slice is empty and
            // only the stray part is cut off.
            const QString bloco = depois > inicio ? texto.mid(inicio, depois - inicio) : QString();
            if (FindString(kInicioBloco, bloco)) {
                PreencheIdentificacao(bloco, XMLCadastro);
                if (FindString(QStringLiteral("<ender>"), bloco)) {
                    XMLCadastro.Endereco = EnderecoBloco(bloco);
                    XMLCadastro.Numero = GetValueTag(QStringLiteral("nro"), bloco);
                    XMLCadastro.Bairro = DecodificaHTML(
                        GetValueTag(QStringLiteral("xBairro"), bloco));
                    XMLCadastro.Cidade.clear();
                    XMLCadastro.Cidade = CidadeBloco(bloco, XMLCadastro.UF);
                    XMLCadastro.CEP = HifenCEP(GetValueTag(QStringLiteral("CEP"), bloco));
                    MostraEndereco(XMLCadastro);
                }
                resultado = XMLCadastro.SituacaoCadastro == QLatin1String("1") ? 0 : 1;
                // The first active block ends the search, as does the block with the customer's
                // own registration, active or not. For a customer with IE 222 and blocks 111 (cSit
                // 0), 222 (cSit 0) and 333 (cSit 1), the second block stops the loop and the
                // result is 1. If neither kind turns up, the last block read stands.
                if (resultado == 0 || XMLCadastro.IE == ieCliente)
                    break;
            }
            texto = texto.mid(depois);
            if (texto.isEmpty())
                break;
        }
        return resultado;
    }

    // A registry answer of another kind; without any status, the registry was not reached.
    return XMLCadastro.SituacaoRetorno.isEmpty() ? 9 : -1;
}

// Fills Cadastro from the cache or, failing that, from the manager. Once the parameters are read,
// failures are not thrown: SituacaoRetorno is left empty and MotivoRetorno carries the reason, so
// callers must test the status.
void TF_SEFAZ::ConsultaCadastroEdoc(const QString &CNPJ, const QString &UF, TXMLCadastro &Cadastro)
{
    Query Q(&DataBase());
    // The company is the one the database function returns for the session; its row supplies the
    // manager's host, port, group and login.
    Q.setSql(
        {QStringLiteral("SELECT E.CGC AS CNPJ, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO,"),
         QStringLiteral("       P.EDOC_USUARIO, P.EDOC_SENHA"),
         QStringLiteral("  FROM NUVRA_FIS.EMPRESA E"),
         QStringLiteral("  JOIN NUVRA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = E.CODIGO_EMPRESA"),
         QStringLiteral(" WHERE E.CODIGO_EMPRESA = NUVRA.PKG_NUVRA__GET_EMPRESA()")});
    Q.open();
    if (Q.isEmpty()) {
        // The empty status makes ConsultaCNPJ answer 9, the same as for a registry that was not
        // reached.
        Cadastro.SituacaoCadastro.clear();
        Cadastro.SituacaoRetorno.clear();
        Cadastro.MotivoRetorno = QStringLiteral("Parametros NFE não configurado para a empresa");
        return;
    }
    const QString cnpjEmpresa = Q.fieldByName(QStringLiteral("CNPJ")).asString();
    const QString host = Q.fieldByName(QStringLiteral("EDOC_HOST")).asString().trimmed();
    const QString porta = TextoNumero(Q.fieldByName(QStringLiteral("EDOC_PORTA")).value());
    const QString grupo = Q.fieldByName(QStringLiteral("EDOC_GRUPO")).asString();
    erp::http::BasicCredentials
        credenciais{Q.fieldByName(QStringLiteral("EDOC_USUARIO")).asString().toStdString(),
                    Q.fieldByName(QStringLiteral("EDOC_SENHA")).asString().toStdString()};
    Q.close();

    // A host stored without a scheme gets https, while one that starts with "http" keeps its own.
    // Host "servidor" with port 8080 is called over https with ":8080" at its end.
    const QString base = (host.left(4) != QLatin1String("http") ? QStringLiteral("https://") + host
                                                                : host)
                         + QLatin1Char(':') + porta;

    try {
        Query C(&DataBase());
        // Only a reply stored within the last day counts, and the newest one is taken.
        C.setSql({QStringLiteral("SELECT XML FROM NUVRA.CACHE_CADASTRO"),
                  QStringLiteral(" WHERE CNPJ = :CNPJ AND UF = :UF"),
                  QStringLiteral("   AND DATA >= localtimestamp(0) - interval '1 day'"),
                  QStringLiteral(" ORDER BY DATA DESC"),
                  QStringLiteral(" LIMIT 1")});
        C.setParam(QStringLiteral("CNPJ"), Value(CNPJ));
        C.setParam(QStringLiteral("UF"), Value(UF));
        C.open();
        const QString cache = C.isEmpty() ? QString() : C.field(0).asString();
        C.close();

        const bool erroGerenciador = RespostaDeErro(cache);
        // An empty cache has no cStat, so this one test sends both a missing and an unusable entry
        // to the manager.
        if (!GetValueTag(QStringLiteral("cStat"), cache).isEmpty() && !erroGerenciador) {
            Cadastro.XML = cache;
        } else {
            // Each value is encoded on its own, so a space or "&" in the group name cannot split
            // or end its query parameter.
            auto valor = [](const QString &v) {
                return QString::fromStdString(erp::http::percentEncode(v.toStdString()));
            };
            // The installation's trusted CAs; the manager's own read time-out.
            erp::http::Request pedido = erp::settings::httpRequest();
            pedido.url = (base + QStringLiteral("/ManagerAPIWeb/nfe/conscad?grupo=") + valor(grupo)
                          + QStringLiteral("&cnpj=") + valor(cnpjEmpresa)
                          + QStringLiteral("&CNPJConsCad=") + valor(CNPJ) + QStringLiteral("&UF=")
                          + valor(UF))
                             .toStdString();
            pedido.headers = {{"encode", "true"},
                              {"cnpj", cnpjEmpresa.toStdString()},
                              {"grupo", grupo.toStdString()}};
            pedido.basic = std::move(credenciais);
            // A read time-out: the wait is for the next bytes, so a slow reply that keeps
            // coming is read to its end.
            pedido.readTimeoutMs = IdHTTP1ReadTimeout;
            pedido.totalTimeoutMs = 0;
            const erp::http::Response resposta = erp::http::send(pedido);
            // A status outside 200 to 299 is handled as a failure before the body is looked at: a
            // 503 ends in the catch below with "HTTP/1.1 503" in the reason, and nothing is
            // cached.
            if (resposta.status < 200 || resposta.status > 299)
                throw erp::Error(QStringLiteral("HTTP/1.1 %1").arg(resposta.status));
            Cadastro.XML = QString::fromStdString(resposta.body);

            // Error replies of the manager are never kept: the next lookup asks again.
            if (Cadastro.XML.size() <= 4000
                && !GetValueTag(QStringLiteral("cStat"), Cadastro.XML).isEmpty()
                && !RespostaDeErro(Cadastro.XML)) {
                DataBase().transact([&] {
                    Query W(&DataBase());
                    // The cut-off is counted from midnight: on a Wednesday, rows stamped up to
                    // Monday 00:00 go. It lies further back than the one-day reading window, so no
                    // row still usable is removed.
                    W.setSql({QStringLiteral("DELETE FROM NUVRA.CACHE_CADASTRO"),
                              QStringLiteral(" WHERE DATA <= date_trunc('day', localtimestamp(0))"
                                             " - interval '2 days'")});
                    W.execSql();
                    // The earlier row of the same CNPJ and unit goes before the new one is
                    // inserted, so replies for one pair do not pile up.
                    W.setSql({QStringLiteral("DELETE FROM NUVRA.CACHE_CADASTRO"),
                              QStringLiteral(" WHERE CNPJ = :CNPJ AND UF = :UF")});
                    W.setParam(QStringLiteral("CNPJ"), Value(CNPJ));
                    W.setParam(QStringLiteral("UF"), Value(UF));
                    W.execSql();
                    // DATA is not among the inserted columns, so the table itself has to supply
                    // it; the cache lookup filters and sorts on it.
                    W.setSql({QStringLiteral("INSERT INTO NUVRA.CACHE_CADASTRO (CNPJ, UF, XML)"),
                              QStringLiteral(" VALUES (:CNPJ, :UF, :XML)")});
                    W.setParam(QStringLiteral("CNPJ"), Value(CNPJ));
                    W.setParam(QStringLiteral("UF"), Value(UF));
                    W.setParam(QStringLiteral("XML"), Value(Cadastro.XML));
                    W.execSql();
                });
            }
        }

        if (RespostaDeErro(Cadastro.XML)) {
            Cadastro.SituacaoCadastro.clear();
            Cadastro.SituacaoRetorno.clear();
            // The longer word must go first. Removal ignores case, so taking out "EXCEPTION" first
            // would cut "EspdManNFeException" down to "EspdManNFe" and leave that in the message.
            QString motivo = Remove(Cadastro.XML, QStringLiteral("EspdManNFeException"));
            motivo = Remove(motivo, QStringLiteral("EXCEPTION"));
            motivo.remove(QLatin1Char('|'));
            motivo.remove(QLatin1Char(';'));
            Cadastro.MotivoRetorno = motivo;
            return;
        }

        // This is the first block only. The full XML stays in Cadastro.XML, from which
        // ConsultaCNPJ reads the blocks again when the status is "112".
        const QString bloco = GetValueTag(QStringLiteral("infCad"), Cadastro.XML);
        Cadastro.SituacaoRetorno = GetValueTag(QStringLiteral("cStat"), Cadastro.XML);
        Cadastro.MotivoRetorno = GetValueTag(QStringLiteral("xMotivo"), Cadastro.XML);
        PreencheIdentificacao(bloco, Cadastro);
        Cadastro.Endereco = EnderecoBloco(bloco);
        Cadastro.Numero = GetValueTag(QStringLiteral("nro"), bloco);
        Cadastro.Bairro = DecodificaHTML(GetValueTag(QStringLiteral("xBairro"), bloco));
        // HifenCEP later inserts the hyphen by position, so the CEP must arrive there without
        // punctuation.
        Cadastro.CEP = SomenteNumeros(GetValueTag(QStringLiteral("CEP"), bloco));
        Cadastro.Cidade = CidadeBloco(bloco, Cadastro.UF);
    } catch (...) {
        // The status may already be set when a later step fails, for example the city lookup.
        // Clearing it keeps a half-filled record from passing for an answer.
        Cadastro.SituacaoCadastro.clear();
        Cadastro.SituacaoRetorno.clear();
        Cadastro.MotivoRetorno = erp::ui::exceptionText(std::current_exception());
    }
}

// The user chooses the unit in the dialog, and cxButton1Click sets _Resultado there. The return
// value is that code and not the modal result; the data is in XMLCadastro.
int TF_SEFAZ::ConsultaNovoCNPJ(double CodigoEmpresa, const QString &CNPJ)
{
    _CodigoEmpresa = CodigoEmpresa;
    _TipoDocumento = tdCNPJ;
    _Documento = CNPJ;
    showModal();
    return _Resultado;
}

void TF_SEFAZ::cxButton1Click()
{
    // A second click while the lookup runs would start another one inside it.
    cxButton1->setEnabled(false);
    // The destructor enables the button again on every way out, an exception included.
    struct Reabilita
    {
        QPushButton *b;
        ~Reabilita() { b->setEnabled(true); }
    } reabilita{cxButton1};

    _Resultado = ConsultaCNPJ(_CodigoEmpresa, _Documento, cmbUF->currentText());
    // The CEP is checked only when the registry gave a record, active or not.
    if (_Resultado == 0 || _Resultado == 1) {
        Progresso(QStringLiteral("Validando CEP..."));
        if (!XMLCadastro.CEP.isEmpty()) {
            switch (_F_CEP->Consulta(XMLCadastro.CEP)) {
            case -1:
                Progresso(QStringLiteral("CEP não encontrado!"));
                R_endereco2->setText(QStringLiteral("CEP não encontrado!"));
                R_endereco2->setEnabled(false);
                // A disabled choice left checked from an earlier lookup would take an empty
                // address on "C&onfirmar".
                R_endereco1->setChecked(true);
                // With 3 the panel still opens below, but only the registry's address can be
                // confirmed.
                _Resultado = 3;
                break;
            case 0: {
                Progresso(QStringLiteral("Escolha o endereço e clique em \"Confirmar\"."));
                const TDadosCEP &d = _F_CEP->Dados;
                R_endereco2->setText(d.Endereco + QLatin1Char(' ') + d.Bairro + QLatin1Char(' ')
                                     + d.Municipio + QLatin1Char('-') + d.UF);
                _Resultado = 0;
                break;
            }
            case 9:
                Progresso(QStringLiteral(
                    "Problema de comunicação com WebService CEP. Verifique sua conexão com a "
                    "Internet e tente consultar novamente."));
                // A failed CEP service replaces the registry result, so the user is asked whether
                // to try again and is not shown the panel.
                _Resultado = 9;
                break;
            default:
                break;
            }
        }
    }
    switch (_Resultado) {
    case 0:
    case 1:
    case 3:
        // Gives back the height FormShow took away, making room for the panel before it appears.
        resize(width(), v_Height);
        Panel1->show();
        b_confirmar->setEnabled(true);
        break;
    case -1:
    case 2:
    case 9:
        // Yes leaves the dialog open at the unit list for another try. No closes it, and
        // ConsultaNovoCNPJ returns the failure code still in _Resultado.
        if (erp::ui::messageDlg(QStringLiteral("Deseja efetuar nova consulta?"),
                                erp::ui::Icon::Confirmation,
                                {erp::ui::Result::Yes, erp::ui::Result::No})
            == erp::ui::Result::Yes)
            cmbUF->setFocus();
        else
            setModalResult(erp::ui::Result::Cancel);
        break;
    default:
        break;
    }
}

// With the first choice checked the registry's address stays. The second replaces it with the one
// found by CEP, while the name, the registrations and the CEP itself remain from the registry.
void TF_SEFAZ::b_confirmarClick()
{
    if (R_endereco2->isChecked()) {
        const TDadosCEP &d = _F_CEP->Dados;
        XMLCadastro.Endereco = d.Endereco;
        // The number belongs to the street given by the registry, so it is not carried over to the
        // street found by CEP.
        XMLCadastro.Numero.clear();
        XMLCadastro.Bairro = d.Bairro;
        XMLCadastro.Cidade = d.Municipio;
        XMLCadastro.UF = d.UF;
    }
    setModalResult(erp::ui::Result::Ok);
}
