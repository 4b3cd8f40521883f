EXECUTE BLOCK
AS
BEGIN
  /* The time-clock side adds this column to a position's commission
     settings; a database where it is still missing gets it here, so that
     the key below always has its column. */
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'TCOMISSOES_CARGOS'
                    AND RDB$FIELD_NAME = 'NCHCOMISSAO_FAIXA_DESCONTO')) THEN
    EXECUTE STATEMENT 'ALTER TABLE TCOMISSOES_CARGOS ADD NCHCOMISSAO_FAIXA_DESCONTO INTEGER';
END
