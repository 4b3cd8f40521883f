CREATE OR ALTER TRIGGER TGBAIRROS_LOCAL_DA_CIDADE FOR TBAIRROS ACTIVE BEFORE INSERT POSITION 1
AS
DECLARE VARIABLE ESTADO_CIDADE INTEGER;
DECLARE VARIABLE PAIS_CIDADE INTEGER;
BEGIN
  /* Variables inside statements are written with a doubled colon, which the
     schema runner passes on as one (a single one would be taken as a parameter). */
  /* The address text reads state and country from the district itself, so
     a district saved with its city alone takes them from that city (the
     country of the city, or else the country of the state of the city). */
  IF (NEW.NCHCIDADE IS NOT NULL AND (NEW.NCHESTADO IS NULL OR NEW.NCHPAIS IS NULL)) THEN
  BEGIN
    SELECT C.NCHESTADO, COALESCE(C.NCHPAIS, E.NCHPAIS)
      FROM TCIDADES C
      LEFT JOIN TESTADOS E ON E.CHAVE = C.NCHESTADO
     WHERE C.CHAVE = NEW.NCHCIDADE
      INTO :ESTADO_CIDADE, :PAIS_CIDADE;
    IF (NEW.NCHESTADO IS NULL) THEN NEW.NCHESTADO = ESTADO_CIDADE;
    IF (NEW.NCHPAIS IS NULL) THEN NEW.NCHPAIS = PAIS_CIDADE;
  END
END
