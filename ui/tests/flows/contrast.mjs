// The contrast ratio of an element's text against the colour it is drawn on (the first
// background up its ancestors that is not transparent), as WCAG defines it.
export async function contrastOf(locator) {
  return locator.evaluate((element) => {
    const parse = (text) => {
      const [r, g, b, a = 1] = text.match(/[\d.]+/g).map(Number);
      return { r, g, b, a };
    };
    const luminance = ({ r, g, b }) => {
      const channel = (c) => {
        const s = c / 255;
        return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      };
      return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
    };
    let node = element;
    let background = null;
    while (node) {
      const colour = parse(getComputedStyle(node).backgroundColor);
      if (colour.a > 0) {
        background = colour;
        break;
      }
      node = node.parentElement;
    }
    background ??= { r: 255, g: 255, b: 255, a: 1 };
    const text = parse(getComputedStyle(element).color);
    const [high, low] = [luminance(text), luminance(background)].sort((x, y) => y - x);
    return (high + 0.05) / (low + 0.05);
  });
}
