-- What the master-data checks of an order save read beyond the order files: the products' ICMS
-- groups, and the invoice numbers an order reserves.

------------------------------------------------------------------------------------------------------
-- ICMS groups of the products
------------------------------------------------------------------------------------------------------

-- A product's ICMS group; a category change of an order needs a rate of each item's group for the
-- new category and the order's destination (ITEM_GRUPO_ICMS).
create sequence if not exists nuvra_ven.sq_grupo_icms start with 1000000000;
create table if not exists nuvra_ven.grupo_icms (
    id_grupo_icms      numeric primary key default nextval('nuvra_ven.sq_grupo_icms'),
    codigo_grupo_icms  numeric not null,
    descricao          varchar(60)
);

alter table nuvra_ven.produto
    add column if not exists id_grupo_icms  numeric;

alter table nuvra_ven.item_grupo_icms
    add column if not exists id_grupo_icms  numeric;
create index if not exists ix_item_grupo_icms_grupo
    on nuvra_ven.item_grupo_icms (id_grupo_icms, sequencial_categoria_pedido, destino);

------------------------------------------------------------------------------------------------------
-- Invoice numbers reserved for an order
------------------------------------------------------------------------------------------------------

-- An order's reserved number is one row of its own (NUMERO_INICIAL = NUMERO_FINAL), kept in step
-- with the order by its save; MOTIVO names the order that holds it.
alter table nuvra_mat.inutilizacao_nfe
    add column if not exists numero_inicial   numeric,
    add column if not exists numero_final     numeric,
    add column if not exists motivo           varchar(255),
    add column if not exists usuario_criacao  varchar(30),
    add column if not exists data_criacao     timestamp(0),
    add column if not exists codigo_empresa   numeric;
create index if not exists ix_inutilizacao_nfe_numero
    on nuvra_mat.inutilizacao_nfe (serie, numero_inicial);
-- An invoice number is reserved for one order of a company and series: two orders saved at once
-- with the same number, one of them gets it.
delete from nuvra_mat.inutilizacao_nfe r
 where r.sequencial_pedido is not null
   and exists (select 1 from nuvra_mat.inutilizacao_nfe o
                where o.sequencial_pedido is not null and o.codigo_empresa = r.codigo_empresa
                  and o.serie = r.serie and o.numero_inicial = r.numero_inicial
                  and o.id_inutilizacao_nfe < r.id_inutilizacao_nfe);
create unique index if not exists ux_inutilizacao_nfe_reserva_pedido
    on nuvra_mat.inutilizacao_nfe (codigo_empresa, serie, numero_inicial)
    where sequencial_pedido is not null;
