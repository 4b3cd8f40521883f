/* The older users whose name another, older user already has as it is
   compared are the only rows the unique index IUSUARIOS_NOME_NORMAL leaves
   aside, each pointing at the row of TREPETIDOS_ATUALIZACAO that lists it
   (0 when the listing cut the value): the first user of each name keeps it
   under the index, and every new name is guarded from the start. */
UPDATE TUSUARIOS U
   SET NCHREPETIDO_ATUALIZACAO = COALESCE((SELECT MAX(R.CHAVE) FROM TREPETIDOS_ATUALIZACAO R
                                            WHERE R.TINDICE = 'IUSUARIOS_NOME_NORMAL' AND R.TVALOR = U.TNOME_NORMAL), 0)
 WHERE EXISTS (SELECT 1 FROM TUSUARIOS O WHERE O.TNOME_NORMAL = U.TNOME_NORMAL AND O.CHAVE < U.CHAVE)
