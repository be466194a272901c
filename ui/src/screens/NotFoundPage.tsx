import { useT } from "../i18n/i18n";

export default function NotFoundPage() {
  const t = useT();
  return (
    <section className="page">
      <h1>404</h1>
      <div className="card stack">
        <p>{t("notFound.text")}</p>
        <a className="link" href="#/">
          {t("nav.home")}
        </a>
      </div>
    </section>
  );
}
