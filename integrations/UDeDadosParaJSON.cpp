/*
 * Turns constant tables of field names and JSON types into five heap-allocated lookup lists,
 * published through global pointers. CriaListaCampos must run before anyone reads those pointers,
 * and LiberaListaCampos returns them to null, after which the lists can be built again. Tables
 * that name a dataset column are keyed by that column, while the others are keyed by the API
 * field. A reader finds a position with IndexOf and passes it to Objects to get the mapping. A
 * shared counter follows the mapping objects as they are created and destroyed.
 */
#include "UDeDadosParaJSON.h"

#include <atomic>
#include <initializer_list>

// The null initial values are set before any dynamic initialisation runs, so CriaListaCampos can
// test this pointer even when called from another module's static initialiser.
TListaCampos *ListaCamposTitulo = nullptr;
TListaCampos *ListaCamposImpressao = nullptr;
TListaCampos *ListaCamposCedente = nullptr;
TListaCampos *ListaCamposConta = nullptr;
TListaCampos *ListaCamposConvenio = nullptr;

namespace {

// Atomic, so that objects created or destroyed on different threads lose no update.
std::atomic<int> objetosVivos{0};

using enum TJSONTipoCampo;

/// An entry whose key is its dataset column (an empty column: an API field no column feeds).
struct Coluna
{
    // Plain pointers to literals keep the tables constexpr. The text is read as Latin-1 when the
    // lists are built, so names with characters beyond that set would come out garbled.
    const char *coluna;
    const char *campoApi;
    TJSONTipoCampo tipo;
};

/// An entry keyed by the API field, whose object carries only the type.
struct CampoApi
{
    const char *campoApi;
    TJSONTipoCampo tipo;
};

// Row order fixes the list positions: VALOR is the 23rd row, so it sits at index 22. It is the one
// row typed tpMoney; dates, DESCONTO and MULTA are declared as tpString.
constexpr Coluna camposTitulo[] = {
    {"LOCAL_PAGAMENTO", "TituloLocalPagamento", tpString},
    {"CONTA_CORRENTE_DEFAULT", "CedenteContaNumero", tpString},
    {"DIGITO_CONTA_CORRENTE_DEFAULT", "CedenteContaNumeroDV", tpString},
    {"ID_ESPECIE_COBRANCA", "CedenteConvenioNumero", tpString},
    {"CODIGO_BANCO", "CedenteContaCodigoBanco", tpString},
    {"CNPJ_CLIENTE", "SacadoCPFCNPJ", tpString},
    {"EMAIL_FINANCEIRO", "SacadoEmail", tpString},
    {"ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero", tpString},
    {"BAIRRO", "SacadoEnderecoBairro", tpString},
    {"CEP", "SacadoEnderecoCep", tpString},
    {"CIDADE", "SacadoEnderecoCidade", tpString},
    {"COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento", tpString},
    {"ENDERECO", "SacadoEnderecoLogradouro", tpString},
    {"SacadoEnderecoPais", "SacadoEnderecoPais", tpString},
    {"UF", "SacadoEnderecoUf", tpString},
    {"NOME_CLIENTE", "SacadoNome", tpString},
    {"SacadoTelefone", "SacadoTelefone", tpString},
    {"SacadoCelular", "SacadoCelular", tpString},
    {"DATA_EMISSAO", "TituloDataEmissao", tpString},
    {"DATA_VENCIMENTO", "TituloDataVencimento", tpString},
    {"NUMERO_TITULO_BANCO", "TituloNossoNumero", tpString},
    {"NUMERO_TITULO", "TituloNumeroDocumento", tpString},
    {"VALOR", "TituloValor", tpMoney},
    {"ACEITE_COBRANCA", "TituloAceite", tpString},
    {"TituloDocEspecie", "TituloDocEspecie", tpString},
    {"", "TituloCodDesconto", tpString},
    {"DATA_DESCONTO", "TituloDataDesconto", tpString},
    {"DESCONTO", "TituloValorDescontoTaxa", tpString},
    {"", "TituloCodDesconto2", tpString},
    {"", "TituloDataDesconto2", tpString},
    {"", "TituloValorDescontoTaxa2", tpString},
    {"", "TituloCodigoJuros", tpString},
    {"", "TituloDataJuros", tpString},
    {"", "TituloValorJuros", tpString},
    {"TituloCodigoMulta", "TituloCodigoMulta", tpString},
    {"TituloDataMulta", "TituloDataMulta", tpString},
    {"MULTA", "TituloValorMultaTaxa", tpString},
    {"TituloCodProtesto", "TituloCodProtesto", tpString},
    {"DIAS_PROTESTO", "TituloPrazoProtesto", tpString},
    {"", "TituloCodBaixaDevolucao", tpString},
    {"", "TituloPrazoBaixa", tpString},
    {"", "TituloSacadorAvalista", tpString},
    {"", "TituloSacadorAvalistaEndereco", tpString},
    {"", "TituloSacadorAvalistaCidade", tpString},
    {"", "TituloSacadorAvalistaCEP", tpString},
    {"", "TituloSacadorAvalistaUF", tpString},
    {"", "TituloInscricaoSacadorAvalista", tpString},
    {"", "TituloEmissaoBoleto", tpString},
    {"", "TituloCategoria", tpString},
    {"", "TituloPostagemBoleto", tpString},
    {"", "TituloCodEmissaoBloqueto", tpString},
    {"", "TituloOutrosAcrescimos", tpString},
    {"", "TituloInformacoesAdicionais", tpString},
    {"", "TituloInstrucoes", tpString},
    {"", "TituloParcela", tpString},
    {"", "TituloVariacaoCarteira", tpString},
    {"", "TituloCodigoReferencia", tpString},
    {"", "TituloTipoCobranca", tpString},
};

constexpr Coluna camposImpressao[] = {
    {"TIPO_IMPRESSAO_PLUGBOLETO", "TipoImpressao", tpInteger},
};

constexpr CampoApi camposCedente[] = {
    {"CedenteRazaoSocial", tpString},
    {"CedenteNomeFantasia", tpString},
    {"CedenteCPFCNPJ", tpString},
    {"CedenteEnderecoLogradouro", tpString},
    {"CedenteEnderecoNumero", tpString},
    {"CedenteEnderecoComplemento", tpString},
    {"CedenteEnderecoBairro", tpString},
    {"CedenteEnderecoCEP", tpString},
    {"CedenteEnderecoCidadeIBGE", tpString},
    {"CedenteTelefone", tpString},
    {"CedenteEmail", tpString},
};

// The account, agency and digit fields are typed as text; just the two flags are tpBoolean.
constexpr CampoApi camposConta[] = {
    {"ContaCodigoBanco", tpString},
    {"ContaAgencia", tpString},
    {"ContaAgenciaDV", tpString},
    {"ContaNumero", tpString},
    {"ContaNumeroDV", tpString},
    {"ContaTipo", tpString},
    {"ContaCodigoBeneficiario", tpString},
    {"ContaCodigoEmpresa", tpString},
    {"ContaValidacaoAtiva", tpBoolean},
    {"ContaImpressaoAtualizada", tpBoolean},
};

// Types can't be inferred from the names: ConvenioNumeroRemessa is tpString, while Conta is
// tpInteger.
constexpr CampoApi camposConvenio[] = {
    {"ConvenioNumero", tpString},
    {"ConvenioDescricao", tpString},
    {"ConvenioCarteira", tpString},
    {"ConvenioEspecie", tpString},
    {"ConvenioPadraoCNAB", tpString},
    {"ConvenioReiniciarDiariamente", tpBoolean},
    {"ConvenioNumeroRemessa", tpString},
    {"ConvenioUtilizaVan", tpBoolean},
    {"Conta", tpInteger},
    {"ConvenioDensidaDeRemessa", tpInteger},
    {"ConvenioApiId", tpString},
    {"ConvenioApiKey", tpString},
    {"ConvenioApiSecret", tpString},
    {"ConvenioEstacao", tpString},
    {"ConvenioNossoNumeroBanco", tpBoolean},
};

// N is deduced from the array, so a new table row needs no count changed elsewhere.
template<size_t N>
TListaCampos *listaDeColunas(const Coluna (&campos)[N])
{
    auto *lista = new TListaCampos;
    for (const Coluna &c : campos) {
        const QString coluna = QString::fromLatin1(c.coluna);
        // The column goes in twice, as the list key and inside the object. They are separate
        // strings, so a later SetNomeColunaDataSet leaves the key that IndexOf searches unchanged.
        lista->AddObject(coluna,
                         new TDeDadosParaJSON(coluna, QString::fromLatin1(c.campoApi), c.tipo));
    }
    return lista;
}

// Both names inside these objects stay empty, so a reader has to take the API field from
// Strings(i), not from NomeColunaAPI().
template<size_t N>
TListaCampos *listaDeCamposApi(const CampoApi (&campos)[N])
{
    auto *lista = new TListaCampos;
    for (const CampoApi &c : campos)
        lista->AddObject(QString::fromLatin1(c.campoApi), new TDeDadosParaJSON({}, {}, c.tipo));
    return lista;
}

// Takes the pointer by reference so that the caller's own variable becomes null, which makes a
// repeated release harmless.
void libera(TListaCampos *&lista)
{
    if (!lista)
        return;
    // The objects go first because the list holds the only pointers to them here and its
    // destructor does not delete them.
    for (int i = 0; i < lista->Count(); ++i)
        delete lista->Objects(i);
    delete lista;
    lista = nullptr;
}

} // namespace

TDeDadosParaJSON::TDeDadosParaJSON(const QString &ANomeColunaDataSet,
                                   const QString &ANomeColunaAPI,
                                   TJSONTipoCampo ATipoDoCampoJSon)
    : FNomeColunaDataSet(ANomeColunaDataSet)
    , FNomeColunaAPI(ANomeColunaAPI)
    , FTipoDoCampoJSON(ATipoDoCampoJSon)
{
    // Copying is deleted in the class, so this constructor is the only place where the count
    // rises, and it pairs with the destructor's decrement.
    ++objetosVivos;
}

TDeDadosParaJSON::~TDeDadosParaJSON()
{
    --objetosVivos;
}

// Returns a momentary reading. Building all five lists adds 95 (58 + 1 + 11 + 10 + 15), and
// releasing them takes the same 95 away.
int TDeDadosParaJSON::instancias()
{
    return objetosVivos;
}

// Appends without looking for an equal key, so a later duplicate can be reached by index but not
// through IndexOf.
void TListaCampos::AddObject(const QString &S, TDeDadosParaJSON *AObject)
{
    FItens.emplace_back(S, AObject);
}

// Scans from the front: on the title list, "valor" matches VALOR and gives 22. Check for -1 before
// calling Objects or Strings, whose at() throws std::out_of_range for it.
int TListaCampos::IndexOf(const QString &S) const
{
    for (size_t i = 0; i < FItens.size(); ++i) {
        if (FItens[i].first.compare(S, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void CriaListaCampos()
{
    // The title pointer stands for all five, since they are built and released together. Without
    // this test a second call would overwrite the pointers and leak the existing lists.
    if (ListaCamposTitulo)
        return;
    ListaCamposTitulo = listaDeColunas(camposTitulo);
    ListaCamposImpressao = listaDeColunas(camposImpressao);
    ListaCamposCedente = listaDeCamposApi(camposCedente);
    ListaCamposConta = listaDeCamposApi(camposConta);
    ListaCamposConvenio = listaDeCamposApi(camposConvenio);
}

void LiberaListaCampos()
{
    // Iterates over the addresses of the globals, because a loop over copies of the pointers would
    // leave the variables dangling and CriaListaCampos would then refuse to rebuild.
    for (TListaCampos **lista : {&ListaCamposTitulo,
                                 &ListaCamposImpressao,
                                 &ListaCamposCedente,
                                 &ListaCamposConta,
                                 &ListaCamposConvenio})
        libera(*lista);
}
