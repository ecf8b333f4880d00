-- Order print-outs: the tax columns of the taxes-per-item sheet (the ICMS rate of a product's group
-- for a category and destination, the IPI settings) and the register of state regions. The
-- print-outs only read. Conventions: see common.sql.

-- A product's ICMS group and its rate per order category and destination region (DESTINO, the
-- CODIGO_REGIAO_UF of the customer's state).
alter table nuvra_ven.produto
    add column if not exists id_grupo_icms  numeric;
alter table nuvra_ven.item_grupo_icms
    add column if not exists id_grupo_icms  numeric,
    add column if not exists aliquota       numeric(7,4);

-- The state regions a destination must be one of.
create table if not exists nuvra_fis.regiao_uf (
    codigo_regiao_uf  numeric primary key,
    descricao         varchar(60)
);

-- RECUPERA_IPI 1: the IPI is recovered, so the sheet shows it for a company where it applies
-- (INCIDE_IPI 1).
alter table nuvra.config_nuvra
    add column if not exists recupera_ipi  numeric(1) default 0;
alter table nuvra_fis.empresa
    add column if not exists incide_ipi  numeric(1) default 0;
