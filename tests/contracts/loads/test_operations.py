"""The load service's operations file against the contract's own figures, and what the interface
generator writes and refuses."""

import glob
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..', '..'))
GENERATOR = os.path.join(ROOT, 'contracts', 'generator')
sys.path.insert(0, GENERATOR)

import operations  # noqa: E402

MODEL_DIR = os.path.join(ROOT, 'contracts', 'loads', 'model')
MODELS = sorted(glob.glob(os.path.join(MODEL_DIR, '*.model')))
OPERATIONS = os.path.join(MODEL_DIR, 'ICargas')

# The envelope instances that the load service's operations return, as the shared types list them.
RESULTS = {
    'RetornoOfAgrupamentoCargaYCIsJlsP', 'RetornoOfArrayOfCargaVQbIXuKl',
    'RetornoOfArrayOfCargaAgrupadaAguardandoIntegracaoVQbIXuKl',
    'RetornoOfArrayOfCargaCancelamentog6I2ue_Sm', 'RetornoOfArrayOfCargaIntegracaoVQbIXuKl',
    'RetornoOfArrayOfCargaSituacaoVQbIXuKl', 'RetornoOfArrayOfDocumentacaooGuvdyq5',
    'RetornoOfArrayOfEDINotfisYCIsJlsP', 'RetornoOfArrayOfRateioFreteProdutoknUzgH84',
    'RetornoOfArrayOfstringuHEDJ7Dj', 'RetornoOfboolean', 'RetornoOfCarregamentoPreCargaYCIsJlsP',
    'RetornoOfint', 'RetornoOfPaginacaoOfCarregamentoYCIsJlsP51p1vPsU',
    'RetornoOfPaginacaoOfProtocolosoGuvdyq551p1vPsU', 'RetornoOfPaginacaoOfint51p1vPsU',
    'RetornoOfPaginacaoOfModeloVeicularYCIsJlsP51p1vPsU',
    'RetornoOfPaginacaoOfRetornoAlteracaoPedidoR2jBdO9H51p1vPsU',
    'RetornoOfPaginacaoOfTipoCargaEmbarcadorYCIsJlsP51p1vPsU',
    'RetornoOfPaginacaoOfTipoOperacaoYCIsJlsP51p1vPsU',
    'RetornoOfPaginacaoOfProtocolosVQbIXuKl51p1vPsU',
    'RetornoOfPaginacaoOfValePedagioVQbIXuKl51p1vPsU',
    'RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX', 'RetornoOfstring',
    'RetornoOfArrayOfProtocolosVQbIXuKl', 'RetornoOfCargaVQbIXuKl',
    'RetornoOfCargaCancelamentoVQbIXuKl', 'RetornoOfProtocolosVQbIXuKl', 'RetornoOfCargapqvO6z3K',
}


class ContractFigures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.interface, _ = operations.load(OPERATIONS, MODELS)
        cls.tallies = operations.tallies(cls.interface)

    def test_operations_and_parameters(self):
        self.assertEqual(self.tallies['operations'], 101)
        self.assertEqual(self.tallies['parameters'], 157)
        self.assertEqual(self.tallies['parameters_by_kind'], {
            'int': 67, 'string': 33, 'boolean': 2, 'decimal': 5, 'record': 42, 'array': 7,
            'enum': 1})
        self.assertEqual(self.tallies['registered'], 86)
        self.assertEqual(self.tallies['parameter_informations'], 187)
        # The interface, its SOAP action and its invoke options, then 101 + 187.
        self.assertEqual(self.tallies['registrations'], 3 + 288)
        self.assertEqual(self.tallies['without_parameters'], [
            'BuscarCargasPorTransportador', 'BuscarCargasAgrupadasAguardandoIntegracao',
            'BuscarCargasCanceladasPorTransportador', 'BuscarCargaPedidoDestinado'])

    def test_results(self):
        results = self.tallies['results']
        self.assertEqual(set(results), RESULTS)
        self.assertEqual((results['RetornoOfboolean'], results['RetornoOfint'],
                          results['RetornoOfstring']), (54, 5, 5))

    def test_odd_names_kept(self):
        names = [o.name for o in self.interface.operations]
        self.assertEqual((names[0], names[1], names[23], names[100]),
                         ('GerarEncaixeRetira', 'AtualizarPLPeObejtoPostalCorreios',
                          'BuscaTiposDeOperacao', 'AtualizarPrevisaoEntrega'))
        self.assertIn('InformarSinitroAvariaCarga', names)
        capitals = sorted(p.name for o in self.interface.operations for p in o.parameters
                          if p.name[0].isupper())
        self.assertEqual(capitals, ['Agrupador', 'ListaProtocoloCarga', 'ObservacaoEncerramento',
                                    'ProtocoloCargas'])
        for name in ('AverbarCarga', 'BloquearCancelamentoCarga', 'InformarSinitroAvariaCarga'):
            operation = next(o for o in self.interface.operations if o.name == name)
            parameters = {p.name: p.kind for p in operation.parameters}
            self.assertEqual((parameters['codigoOrdemServico'], parameters['numeroOrgemServico']),
                             ('int', 'string'))


GOOD = '''interface ITeste

operation Buscar result RetornoOfboolean
    protocolo  int
    nome       string  [nillable]
'''


class Generator(unittest.TestCase):
    def run_generator(self, text, *extra):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'ITeste')
            with open(path, 'w', encoding='utf-8') as stream:
                stream.write(text)
            out = os.path.join(folder, 'out')
            run = subprocess.run([sys.executable, os.path.join(GENERATOR, 'operations.py'), 'cpp',
                                  '--types-header', 'Tipos.h', '--register-types', 'RegistraTipos',
                                  '--out', out, path] + MODELS, capture_output=True, text=True)
            written = sorted(os.listdir(out)) if os.path.isdir(out) else []
            source = ''
            if 'ITeste.cpp' in written:
                with open(os.path.join(out, 'ITeste.cpp'), encoding='utf-8') as stream:
                    source = stream.read()
        return run, written, source

    def test_writes_the_proxy_and_the_registration(self):
        run, written, source = self.run_generator(GOOD)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(written, ['ITeste.cpp', 'ITeste.h', 'ITesteRegistration.cpp'])
        self.assertIn('{"protocolo", Kind::Int, "int", false, "", "", 0},', source)
        self.assertIn('{"nome", Kind::String, "string", true, "", "", erp::soap::IS_NLBL},',
                      source)
        self.assertIn('m_client.invoke("Buscar", {in("protocolo", protocolo), in("nome", nome)}',
                      source)

    def test_refusals_name_file_and_line(self):
        cases = [
            ('a C++ name', ('nome ', 'class '), 'ITeste:5: parameter "class"'),
            ('the result', ('nome ', 'result '), 'ITeste:5: parameter "result"'),
            ('unregistered string', ('  [nillable]', ''), 'ITeste:5:'),
            ('no envelope', ('RetornoOfboolean', 'Booking'), 'ITeste:3:'),
        ]
        for case, (old, new), where in cases:
            with self.subTest(case):
                run, written, _ = self.run_generator(GOOD.replace(old, new, 1))
                self.assertEqual(run.returncode, 1)
                self.assertIn(where, run.stderr)
                self.assertEqual(written, [])


if __name__ == '__main__':
    unittest.main()
