-- passo do servidor: NomesUsuariosRedobrados
/* Each user's name folded by the server again, its confusable skeleton
   (Unicode's UTS #39) written to TNOME_ESQUELETO and the name the forms
   come from to TNOME_NORMAL_DE; users whose names now read alike, or look
   alike, are listed in TREPETIDOS_ATUALIZACAO and every one but the oldest
   marked, as the upgrade that brought TNOME_NORMAL did (see
   core/system_tables/nomes_usuarios_redobrados.h). */
